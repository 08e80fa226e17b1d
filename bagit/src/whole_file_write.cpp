/*
 * Writes to a temporary file and renames it over the target, with each step run only while the
 * ones before it succeeded.
 */
#include "whole_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace provendex {

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  // The temporary file lies in the same folder because rename cannot cross file systems. mkstemp
  // replaces the X's in place.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // Readable by all as a file the user made would be.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::size_t written = 0;
  int why = 0;
  // write may take only part of the bytes, so the loop goes on from where it stopped.
  while (written < bytes.size()) {
    const ssize_t done = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      why = errno;
      break;
    }
    written += static_cast<std::size_t>(done);
  }
  // The sync comes before the rename, so the name is not given to bytes that have yet to reach the
  // disk.
  if (why == 0 && ::fsync(fd) != 0) why = errno;
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) why = errno;
  if (why != 0) {
    ::unlink(temporary.c_str());
    error = "cannot write " + path + ": " + std::strerror(why);
    return false;
  }
  return true;
}

}  // namespace provendex
