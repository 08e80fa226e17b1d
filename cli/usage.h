// The texts of --help and of a usage error.
#pragma once

namespace provendex::cli {

// Ends with its own line feed because UsageError() in modes.cpp prints "Try ..." directly after
// it, and PrintHelp() the help text. The brackets show the names as optional, yet ModesMain()
// answers a command line without any with a usage error and status 2.
inline constexpr const char* kUsageLine =
    "Usage: provendex-cli [--quiet] [--] [recalc|update|recalc_so|update_so] [FILE|FOLDER|LIST.md5]...\n";

// PrintHelp() writes this after kUsageLine and before the verbs' texts, as plain bytes and not as
// a printf format, so a percent sign would need no doubling. It describes behaviour held elsewhere
// and has to change with it: ExitStatus() in modes.cpp tests the list failures before the changed
// files, so a run with both ends with 2, and a failed write to standard output gives 2 whatever
// came before. The refusal of a verb word after an option is made in ModesMain(), before a
// document is set up.
inline constexpr const char* kHelpText =
    "Records the MD5 digest of files in a digest list (.md5) and re-checks them later.\n"
    "\n"
    "Every FILE is digested, every FOLDER stands for every file below it, and\n"
    "every LIST.md5 is read: each file it names is digested again and compared\n"
    "with the digest the list recorded. Paths in a list are relative to the\n"
    "list's own folder wherever they can be, so a folder and its list can be\n"
    "moved together and still be checked.\n"
    "\n"
    "Modes (the first argument, in any letter case):\n"
    "  (none)     digest the files and folders, re-check the lists; write nothing\n"
    "  recalc     the same, and write each list back in place right after it is\n"
    "             read, with its change markers cleared; the files and folders\n"
    "             named before a list are written into it too\n"
    "  update     the same as recalc\n"
    "  recalc_so  re-check the files and lists named; write nothing\n"
    "  update_so  the same as recalc_so\n"
    "A list named in recalc or update mode that does not exist is created (and\n"
    "reported as a list that could not be opened). Create it empty first, as in\n"
    "the example, so that the paths in it are written relative to its folder.\n"
    "\n"
    "Output:\n"
    "  Standard output: the whole list at the end, one line per file:\n"
    "    DIGEST M DATE TIME : PATH\n"
    "  M is \"*\" when the digest differs from the one the list recorded, \":\"\n"
    "  otherwise; a file that cannot be read shows \"**** Error opening file ****\"\n"
    "  in place of the digest. Messages go to standard error, among them one\n"
    "  line for each folder that could not be listed (the files below it are\n"
    "  not in the list):\n"
    "    provendex-cli: cannot list folder PATH: REASON\n"
    "\n"
    "Exit status:\n"
    "  0  every file read and unchanged, every list opened and written\n"
    "  1  some file changed or could not be read, or some folder could not be\n"
    "     listed\n"
    "  2  a list could not be opened or written, standard output could not be\n"
    "     written, or the arguments were wrong\n"
    "\n"
    "Example: record a folder, move it with its list, re-check it:\n"
    "  touch photos.md5\n"
    "  provendex-cli recalc photos photos.md5 >/dev/null\n"
    "  mv photos photos.md5 /media/backup/\n"
    "  provendex-cli /media/backup/photos.md5; echo \"exit status $?\"\n"
    "\n"
    "Options (only before the first mode word, file, folder or list; every\n"
    "argument after that is a name, so a file named -h can be given; an option\n"
    "followed by a verb word is refused, as the verb comes first):\n"
    "  -q, --quiet  no progress line (shown on a terminal during long work)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "  --           end of the options: what follows is a name even when it\n"
    "               begins with -\n";

}  // namespace provendex::cli
