/*
 * Reads a whole list into memory under one shared lock, held from before the first read until the
 * descriptor is closed. A failed open, lock or read gives nullopt and a message, while an empty
 * file gives an empty string.
 */
#include "provendex/list_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "provendex/list_lock.h"

namespace provendex {

std::optional<std::string> ReadListBytes(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open list " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  bool read = LockWholeFile(fd, /*exclusive=*/false, LockWait{true, {}});
  // Kept at once, because close() may change errno before the message is built.
  int failure = read ? 0 : errno;
  char buffer[65536];
  while (read) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      failure = errno;
      read = false;
    }
  }
  ::close(fd);  // the lock goes with it
  if (!read) {
    error = "cannot read list " + path + ": " + std::strerror(failure);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace provendex
