#include "entry_kind.h"

#include <dirent.h>
#include <sys/stat.h>

namespace provendex::walker {

// The listed type saves a system call per entry where the file system fills
// it in, which makes a walk several times faster; where it says "unknown",
// lstat decides. A link is followed once, only to learn whether it leads to a
// folder: such a link is skipped, so a tree that links back into itself
// cannot make the walk endless.
EntryKind KindOfEntry(const std::string& fullPath, unsigned char listedType) {
  if (listedType == DT_UNKNOWN) {
    struct stat own;
    if (lstat(fullPath.c_str(), &own) != 0) {
      // Gone since it was listed: still reported, the handler sees what is left.
      return EntryKind::File;
    }
    if (S_ISDIR(own.st_mode)) return EntryKind::Folder;
    listedType = S_ISLNK(own.st_mode) ? DT_LNK : DT_REG;
  }
  if (listedType == DT_DIR) return EntryKind::Folder;
  if (listedType == DT_LNK) {
    struct stat target;
    if (stat(fullPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return EntryKind::LinkToFolder;
  }
  // Regular files, links to anything but a folder, dangling links, pipes,
  // sockets and devices: the caller decides what it can digest.
  return EntryKind::File;
}

}  // namespace provendex::walker
