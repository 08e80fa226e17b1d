// One form for every path before it is looked up in the list.
#pragma once

#include <string>
#include <string_view>

namespace provendex {

// For a path that names an existing file or folder: the absolute path (made
// absolute against the working directory) with ".", ".." and repeated
// separators removed; symbolic links are kept as they are. A path that names
// nothing comes back unchanged. Changes `path` in place.
void ToLongPathName(std::string& path);

// The same, and whether the path names a folder (or a link to one): what
// processing a path needs, found with one look at the file system.
bool ToLongPathNameOfFolder(std::string& path);

}  // namespace provendex

namespace provendex {

// Whether `path` is already in the form ToLongPathName gives, by its text
// alone: absolute, with no empty, "." or ".." component. Such a path comes
// back from ToLongPathName unchanged whether it names something or not, so
// it needs no look at the file system to be put in its long form.
bool InLongForm(std::string_view path);

}  // namespace provendex
