// How the tree walker treats one entry of a folder listing.
#pragma once

#include <string>

namespace provendex::walker {

enum class EntryKind {
  Folder,        // walked into
  File,          // reported through OnFileFound
  LinkToFolder,  // neither walked into nor reported
};

// The kind of the entry at `fullPath`, of which the listing said `listedType`
// (a dirent d_type; DT_UNKNOWN where the file system does not fill it in).
EntryKind KindOfEntry(const std::string& fullPath, unsigned char listedType);

}  // namespace provendex::walker
