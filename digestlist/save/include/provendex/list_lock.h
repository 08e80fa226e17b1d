// The locks that keep writers of one list from losing each other's lines,
// and readers from seeing a list half rewritten. All are open-file-
// description locks (F_OFD_SETLK): they belong to the open file, so two
// documents in one process exclude each other as two processes do, and the
// kernel drops them when the process ends, however it ends.
//
// - The writers' lock: a writer (record, check --update, the modes' write-
//   back, a save from the window) holds it for its whole read, change and
//   save of the list. It is a lock on one byte of the list far beyond its
//   end, so that it never stands in the way of readers. A writer that waited
//   on a list that was renamed over meanwhile tries again on the new one. A
//   list that does not exist yet has nothing to lock: the hidden file
//   ".NAME.provendex-lock" beside it stands in, made and removed by the
//   writer (only a file it owns is removed).
// - The list's content lock: a rewrite in place holds it exclusively while
//   the list's bytes change; every reader of a list holds it shared while it
//   reads. A rename needs none: readers keep the old file whole.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace provendex {

// Whether a lock is waited for, and what is said before waiting.
struct LockWait {
  bool wait = false;
  std::function<void()> waiting;  // called once, before waiting starts
};

class WritersLock {
 public:
  // NoLockHere: the list's folder takes no new file (it is missing, read-
  // only, full), so no save there can succeed either; the save tells why.
  enum class Outcome { Held, Busy, Failed, NoLockHere, TryAgain };

  WritersLock() = default;
  ~WritersLock() { Release(); }
  WritersLock(const WritersLock&) = delete;
  WritersLock& operator=(const WritersLock&) = delete;

  // Takes the writers' lock of the list `target` (a symbolic link already
  // followed). Failed, with Problem() set, when the lock file there is not a
  // regular file or cannot be locked. (TryAgain is never returned.)
  Outcome Take(const std::string& target, const LockWait& wait);
  // Why Take failed, as a sentence part: "... (reason)".
  const std::string& Problem() const { return problem_; }
  void Release();
  // The lock file held, for a list that did not exist; empty otherwise.
  const std::string& LockFile() const { return lockFile_; }

 private:
  Outcome TakeOnList(const std::string& target, const LockWait& wait);
  Outcome TakeOnLockFile(const std::string& target, const LockWait& wait);

  std::string lockFile_;
  std::string problem_;
  int fd_ = -1;
};

// Locks the content of the open list `fd` shared (readers) or exclusive (a
// rewrite in place).
// True when held, and where the file system has no such locks (there is
// nothing to agree on); false, errno EAGAIN, when another holds it and
// `wait` does not say to wait.
bool LockWholeFile(int fd, bool exclusive, const LockWait& wait);

// The hidden lock file name of the list `target`.
std::string WritersLockPathOf(const std::string& target);

}  // namespace provendex
