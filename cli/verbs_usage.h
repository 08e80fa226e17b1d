// The texts of the verbs in --help and in their usage errors.
#pragma once

namespace provendex::cli {

// The adjacent literals join into one string, so each piece has to carry its own line break;
// without it two usage lines would run together. The column after "Usage: " is kept by spaces in
// the later lines, so that the program names stand below each other. Being inline, the constant
// can sit in a header included from several sources and still be one object.
inline constexpr const char* kVerbUsageLines =
    "Usage: provendex-cli record [-q] [-o LIST] PATH...\n"
    "       provendex-cli check [-q] [--new] [--all] [--update] [--json] LIST...\n"
    "       provendex-cli diff [--json] OLD.md5 NEW.md5\n";

// The leading line break sets this text off from whatever is printed before it. Scripts rely on
// the exit codes, the words that open each output line and the JSON keys described here, so a
// change in a verb's behaviour has to be matched in this text. The check record is broken over two
// lines only to fit the width; in a list it is one comment line. In the last paragraph the
// backslash is doubled so that one is printed: a single one before the u would be read by the
// compiler as the start of a character escape. As an example of that rule, a lone byte 0xE9 is not
// valid UTF-8 and becomes U+DCE9.
inline constexpr const char* kVerbHelpText =
    "\n"
    "Verbs (the first argument, exactly; a file named like a verb is ./record):\n"
    "  record   digest the files and folders into LIST and write it. Without -o,\n"
    "           one folder photos is recorded in photos.md5 beside it. An existing\n"
    "           LIST keeps its lines: new files are added, the others re-digested.\n"
    "           A summary goes to standard error, nothing to standard output.\n"
    "           Exit 0; 1 if a file or folder could not be read or a name could\n"
    "           not be stored in a list; 2 if LIST could not be written, or holds\n"
    "           lines not understood (it is left as it was: writing it would\n"
    "           drop them).\n"
    "  check    re-digest every file each LIST names and print the problems on\n"
    "           standard output, one per line, with the path as the list names it:\n"
    "             CHANGED path          the digest differs from the one recorded\n"
    "             MISSING path          the file does not exist any more\n"
    "             UNREADABLE path       it exists but cannot be read\n"
    "             NEW path              (--new) below the list's folder, not listed\n"
    "             UNLISTED-FOLDER path  (--new) a folder that could not be listed\n"
    "           then one summary line per list on standard error. The list is not\n"
    "           written unless --update is given.\n"
    "             --all     print every file, those unchanged as OK path\n"
    "             --new     also look for files below the list's folder that the\n"
    "                       list does not name (they are not added)\n"
    "             --update  write the list back, change markers cleared, with a\n"
    "                       check record comment line at its end:\n"
    "                       # Checked 2026-12-15T04:20:11Z by Provendex 1.0.0: 10000 files,\n"
    "                       0 changed, 0 missing, 0 unreadable, 0 new\n"
    "             --json    one JSON object per list and line instead, with the keys\n"
    "                       list, files, unchanged, changed, missing, unreadable,\n"
    "                       new, unlisted_folders, bytes, seconds; the problem keys\n"
    "                       hold arrays of paths\n"
    "           Exit 0 when every list opened and nothing is amiss; 1 when some\n"
    "           file changed, is missing, unreadable or new, a folder could not\n"
    "           be listed, or a list has lines not understood; 2 when a list\n"
    "           could not be opened or written, nothing in it was understood, or\n"
    "           --update would drop its lines not understood (it is left as it\n"
    "           was).\n"
    "  diff     compare two lists without reading the files they name:\n"
    "             ADDED path, REMOVED path, CHANGED path (another digest),\n"
    "             MOVED old -> new (a path gone and one come with the same digest)\n"
    "           Paths are compared relative to each list's folder. With --json,\n"
    "           one object with the keys old, new, added, removed, changed and\n"
    "           moved (an array of {\"from\": path, \"to\": path}).\n"
    "           Exit 0 when the lists agree, 1 when they differ or one has lines\n"
    "           not understood, 2 on an error or when nothing in one was\n"
    "           understood.\n"
    "  -q, --quiet  no progress line\n"
    "\n"
    "Names in JSON: a name's bytes that are valid UTF-8 are written as they are;\n"
    "every other byte XX is written as the escape \\udcXX (the surrogate escape),\n"
    "so that Python gets the exact bytes back with os.fsencode(name).\n";

}  // namespace provendex::cli
