// How a path splits into its folder, drive, file name and extension, and how
// list files resolve and write the paths they hold. Pure functions over a rule
// set: POSIX on Linux, and the Windows set kept beside it so that list files
// written on either are read the same way.
#pragma once

#include <string>
#include <string_view>

namespace provendex {

enum class PathRules {
  Posix,    // "/" is the only separator; no drive part; ":" is ordinary
  Windows,  // "\" and ":" end a folder; drive letters and \\server\share
};

// The rule set of the system the program runs on.
constexpr PathRules NativePathRules() { return PathRules::Posix; }

// Everything up to and including the last separator; empty when there is none.
std::string DirectoryPart(std::string_view path, PathRules rules);
// "C:" or "\\server\share" under Windows rules; always empty under POSIX rules.
std::string DrivePart(std::string_view path, PathRules rules);
// The characters after the last separator; the whole path when there is none.
std::string FileNamePart(std::string_view path, PathRules rules);
// From the last "." to the end, dot included, unless a separator follows it.
std::string ExtensionPart(std::string_view path, PathRules rules);

// A folder as a directory part: with a separator at its end, added when it
// has none ("/srv/data" -> "/srv/data/"); an empty one stays empty.
std::string AsDirectoryPart(std::string folder, PathRules rules);

// The full path of a path recorded in a list file read from `listDirectory`
// (the list file's directory part) on `listDrive` (its drive part): absolute
// paths stay, rooted ones get the drive, relative ones the directory.
std::string ResolveRecordedPath(std::string_view recorded, std::string_view listDirectory,
                                std::string_view listDrive, PathRules rules);
// The same into `full`, whose storage is used again; `recorded` must not
// view `full` itself.
void ResolveRecordedPath(std::string_view recorded, std::string_view listDirectory, std::string_view listDrive,
                         PathRules rules, std::string& full);

// The path as a list file whose folder is `baseFolder` (a directory part) and
// whose drive is `baseDrive` records it: relative to the folder when it lies
// below it, rooted when it shares the drive, whole otherwise. A shorter form
// is taken only where ResolveRecordedPath gives `path` back from it.
std::string WrittenPath(std::string_view path, std::string_view baseFolder,
                        std::string_view baseDrive, PathRules rules);

}  // namespace provendex
