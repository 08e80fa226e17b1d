// Opening and reading a file as every digest and every list reader does it:
// only regular files (and links to them), opening never blocks, a read error
// ends the input. Internal to the core: the digest library and the list
// reader share it; front ends never open files this way themselves.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace provendex {

// Opens `path` for reading if it names a regular file (a link to one is
// followed) and returns the descriptor, or -1. O_NONBLOCK keeps a FIFO
// without a writer from blocking the open; anything that is not a regular
// file is then refused. `size` receives the file's size at opening.
// On -1, errno says why: the system's reason, EISDIR for a folder, ENODEV
// for anything else that is not a regular file, ENOENT for a name that
// cannot name a file.
inline int OpenRegularFile(const std::string& path, off_t* size = nullptr) {
  // A name with a zero byte in it cannot name a file; the system would see
  // only the part before it.
  if (path.empty() || path.find('\0') != std::string::npos) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int why = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    errno = why;
    return -1;
  }
  if (size != nullptr) *size = info.st_size;
  return fd;
}

// Reads up to `capacity` bytes. Returns the number read; 0 at the end of the
// file and after a read error, which ends the input just as the end does.
inline std::size_t ReadSome(int fd, unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
}

// Reads up to `capacity` bytes as ReadSome does, but tells a read error
// from the end of the file: -1 with errno set after an error, 0 at the end.
// A digest must not take a read that failed part-way for the whole file.
inline ssize_t ReadPart(int fd, unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

}  // namespace provendex
