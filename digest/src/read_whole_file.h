// Feeding the rest of an open file into a digest, as every whole-file digest
// reads it: through a buffer of fixed size, a read error is no end of file,
// and a file read far past its size at opening never ends.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "provendex/file_digest.h"
#include "provendex/internal/regular_file.h"

namespace provendex {

// Large enough that system calls cost little next to the hashing, small
// enough to stay in the second-level cache.
inline constexpr std::size_t kReadBufferSize = 256 * 1024;

// Calls `feed(bytes, length)` for each piece of the rest of the file, read
// into `buffer` of `capacity` bytes; `feed` returns false to stop reading.
// Returns 0 at the end of the file, or why the file could not be read whole
// (errno, kFileNeverEnds, or ECANCELED when `feed` stopped it).
template <typename Feed>
int ReadWholeFile(int fd, std::uint64_t sizeAtOpen, unsigned char* buffer, std::size_t capacity, Feed&& feed) {
  const std::uint64_t bound = sizeAtOpen + ReadingBound(sizeAtOpen);
  std::uint64_t read = 0;
  for (;;) {
    const ssize_t got = ReadPart(fd, buffer, capacity);
    if (got < 0) return errno;
    if (got == 0) return 0;
    read += static_cast<std::uint64_t>(got);
    if (read > bound) return kFileNeverEnds;
    if (!feed(buffer, static_cast<std::size_t>(got))) return ECANCELED;
  }
}

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace provendex
