#include "provendex/file_identity.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace provendex {
namespace {

// The names of the extended attributes of a file, by path or, with a path of
// nullptr, of the open file `fd`. False when they cannot be read; a file
// system without extended attributes has none.
bool AttributeNames(const char* path, int fd, std::vector<std::string>& names) {
  names.clear();
  for (;;) {
    const ssize_t size = path ? ::listxattr(path, nullptr, 0) : ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const ssize_t got = path ? ::listxattr(path, buffer.data(), buffer.size())
                             : ::flistxattr(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == ERANGE) continue;  // attributes were added meanwhile
    if (got < 0) return false;
    for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
      const std::size_t end = buffer.find('\0', start);
      names.push_back(buffer.substr(start, end - start));
      start = end + 1;
    }
    return true;
  }
}

bool CopyAttribute(const std::string& target, const std::string& name, int fd) {
  for (;;) {
    const ssize_t size = ::getxattr(target.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    return ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) == 0;
  }
}

}  // namespace

bool RenameMayKeepIdentity(const struct stat& existing, const struct stat& folder) {
  if (existing.st_nlink != 1) return false;  // the other names would keep the old content
  // In a sticky folder only the owner of the file or of the folder may
  // replace the file; root may do anything.
  const uid_t user = ::geteuid();
  const bool stickyRefuses = (folder.st_mode & S_ISVTX) != 0 && user != 0 &&
                             user != existing.st_uid && user != folder.st_uid;
  return !stickyRefuses;
}

bool GiveIdentity(int fd, const std::string& target, const struct stat& existing) {
  // The owner first: changing it clears set-user and set-group bits.
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) return false;
  if (::fchmod(fd, existing.st_mode & 07777) != 0) return false;

  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!AttributeNames(target.c_str(), -1, wanted) || !AttributeNames(nullptr, fd, present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(fd, name.c_str()) != 0) {
      return false;
    }
  }
  for (const std::string& name : wanted) {
    if (!CopyAttribute(target, name, fd)) return false;
  }

  // An ACL sets the group bits too: what counts is what the file ends up with.
  struct stat given {};
  return ::fstat(fd, &given) == 0 && given.st_uid == existing.st_uid &&
         given.st_gid == existing.st_gid && (given.st_mode & 07777) == (existing.st_mode & 07777);
}

}  // namespace provendex
