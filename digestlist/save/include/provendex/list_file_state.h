// What a list file was when it was read: which file, how long, when last
// written. A save compares it with what is there now, so that it never puts
// its lines over a list that another program wrote meanwhile.
#pragma once

#include <sys/stat.h>

#include <string>

namespace provendex {

struct ListFileState {
  std::string path;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};

  // The file `path` names now (a symbolic link followed); with `fd`, the
  // open file read from it.
  static ListFileState Of(const std::string& path, int fd = -1) {
    ListFileState state;
    state.path = path;
    struct stat status {};
    state.exists = fd >= 0 ? ::fstat(fd, &status) == 0 : ::stat(path.c_str(), &status) == 0;
    if (state.exists) {
      state.device = status.st_dev;
      state.inode = status.st_ino;
      state.size = status.st_size;
      state.modified = status.st_mtim;
    }
    return state;
  }

  bool SameAs(const ListFileState& other) const {
    if (exists != other.exists) return false;
    return !exists || (device == other.device && inode == other.inode && size == other.size &&
                       modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
  }
};

}  // namespace provendex
