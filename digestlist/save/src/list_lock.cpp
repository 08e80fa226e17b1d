#include "provendex/list_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "provendex/path_rules.h"

namespace provendex {
namespace {

// The byte the writers lock, far beyond any list's end; the bytes before it
// are the content that readers and a rewrite in place lock.
constexpr off_t kWritersByte = std::numeric_limits<off_t>::max() - 1;

struct flock Range(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

bool LockTaken(int fd, struct flock range, const LockWait& wait) {
  struct flock attempt = range;
  if (::fcntl(fd, F_OFD_SETLK, &attempt) == 0) return true;
  if (errno != EAGAIN && errno != EACCES) return false;
  if (!wait.wait) {
    errno = EAGAIN;
    return false;
  }
  if (wait.waiting) wait.waiting();
  for (;;) {
    attempt = range;
    if (::fcntl(fd, F_OFD_SETLKW, &attempt) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool NoSuchLocks(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the open file `fd`.
bool StillNamed(int fd, const std::string& path, bool followLink) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) != 0) return false;
  const int found = followLink ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named);
  return found == 0 && SameFile(opened, named);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace

std::string WritersLockPathOf(const std::string& target) {
  const std::string folder = DirectoryPart(target, PathRules::Posix);
  return folder + "." + target.substr(folder.size()) + ".provendex-lock";
}

bool LockWholeFile(int fd, bool exclusive, const LockWait& wait) {
  if (LockTaken(fd, Range(exclusive ? F_WRLCK : F_RDLCK, 0, kWritersByte), wait)) return true;
  // A file system without these locks (some network ones) cannot take part.
  return NoSuchLocks(errno);
}

WritersLock::Outcome WritersLock::Take(const std::string& target, const LockWait& wait) {
  Release();
  bool told = false;
  // Said once, however often the file waited on is replaced meanwhile.
  const LockWait waitOnce{wait.wait, [&] {
                            if (!told && wait.waiting) wait.waiting();
                            told = true;
                          }};
  for (;;) {
    const Outcome outcome = Exists(target) ? TakeOnList(target, waitOnce) : TakeOnLockFile(target, waitOnce);
    if (outcome != Outcome::TryAgain) return outcome;
  }
}

WritersLock::Outcome WritersLock::TakeOnList(const std::string& target, const LockWait& wait) {
  // Only a writer that may write the list can lock it; one that may not is
  // refused by the save itself, which says why.
  const int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Outcome::TryAgain : Outcome::NoLockHere;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return Outcome::NoLockHere;
  }
  if (!LockTaken(fd, Range(F_WRLCK, kWritersByte, 1), wait)) {
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN) return Outcome::Busy;
    if (NoSuchLocks(error)) return Outcome::NoLockHere;
    problem_ = "it cannot be locked (" + std::string(std::strerror(error)) + ")";
    return Outcome::Failed;
  }
  // The writer before may have renamed a new list over the one waited on.
  if (!StillNamed(fd, target, /*followLink=*/true)) {
    ::close(fd);
    return Outcome::TryAgain;
  }
  fd_ = fd;
  return Outcome::Held;
}

WritersLock::Outcome WritersLock::TakeOnLockFile(const std::string& target, const LockWait& wait) {
  const std::string path = WritersLockPathOf(target);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  // No save can succeed where no new file can be made: the save says why.
  if (fd < 0 && errno != EEXIST) return Outcome::NoLockHere;
  if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    // A link, a FIFO or a file this user may not open is no lock file of
    // this program's, and is never used.
    const int error = fd < 0 ? errno : EINVAL;
    if (fd >= 0) ::close(fd);
    if (error == ENOENT) return Outcome::TryAgain;  // removed by its holder meanwhile
    problem_ = "its lock file " + path + " cannot be used (" +
               (error == ELOOP || error == EINVAL ? std::string("it is not a regular file")
                                                  : std::string(std::strerror(error))) +
               ")";
    return Outcome::Failed;
  }
  if (!LockTaken(fd, Range(F_WRLCK, 0, 0), wait)) {
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN) return Outcome::Busy;
    if (NoSuchLocks(error)) return Outcome::NoLockHere;
    problem_ = "its lock file " + path + " cannot be locked (" + std::strerror(error) + ")";
    return Outcome::Failed;
  }
  fd_ = fd;
  lockFile_ = path;
  // The holder before may have removed the file waited on, or made the list.
  if (!StillNamed(fd, path, /*followLink=*/false) || Exists(target)) {
    Release();
    return Outcome::TryAgain;
  }
  return Outcome::Held;
}

void WritersLock::Release() {
  if (fd_ < 0) return;
  // A lock file is removed while still held, so that nobody locks a file
  // without a name; only one this user owns, for in a shared folder another
  // user's file is not ours to remove.
  struct stat held {};
  if (!lockFile_.empty() && ::fstat(fd_, &held) == 0 && held.st_uid == ::geteuid() &&
      StillNamed(fd_, lockFile_, /*followLink=*/false)) {
    ::unlink(lockFile_.c_str());
  }
  ::close(fd_);
  fd_ = -1;
  lockFile_.clear();
}

}  // namespace provendex
