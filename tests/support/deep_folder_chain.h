// A chain of nested folders whose full path grows past PATH_MAX, made and
// removed through descriptors: no call that takes the whole path could.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace provendex::testing {

class DeepFolderChain {
 public:
  // `levels` folders, each named `name`, nested below the folder `top`.
  DeepFolderChain(std::string top, std::string name, int levels)
      : top_(std::move(top)), name_(std::move(name)), levels_(levels) {
    int folder = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels_ && folder >= 0; ++level) {
      ::mkdirat(folder, name_.c_str(), 0755);
      const int inner = ::openat(folder, name_.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(folder);
      folder = inner;
    }
    if (folder >= 0) ::close(folder);
  }
  ~DeepFolderChain() {
    std::vector<int> folders{::open(top_.c_str(), O_RDONLY | O_DIRECTORY)};
    for (int level = 0; level < levels_ && folders.back() >= 0; ++level) {
      folders.push_back(::openat(folders.back(), name_.c_str(), O_RDONLY | O_DIRECTORY));
    }
    // Innermost first: each folder is empty when its parent removes it.
    for (std::size_t level = folders.size() - 1; level > 0; --level) {
      if (folders[level] >= 0) ::close(folders[level]);
      if (folders[level - 1] >= 0) ::unlinkat(folders[level - 1], name_.c_str(), AT_REMOVEDIR);
    }
    if (folders.front() >= 0) ::close(folders.front());
  }
  DeepFolderChain(const DeepFolderChain&) = delete;
  DeepFolderChain& operator=(const DeepFolderChain&) = delete;

  // The path of the first folder of the chain that opendir cannot take.
  std::string FirstTooLong() const {
    std::string path = top_;
    while (path.size() + 1 < PATH_MAX) path += "/" + name_;
    return path;
  }

 private:
  std::string top_;
  std::string name_;
  int levels_;
};

}  // namespace provendex::testing
