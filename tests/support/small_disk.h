// A full disk, for real: a 64 kB tmpfs mounted on a folder for one scope.
// Mounting needs privileges that a container may not grant; Mounted() says
// whether it was, and the test skips itself when not.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace provendex::testing {

class SmallDisk {
 public:
  explicit SmallDisk(const std::string& mountPoint) : mountPoint_(mountPoint) {
    std::filesystem::create_directories(mountPoint_);
    mounted_ = ::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
};

}  // namespace provendex::testing
