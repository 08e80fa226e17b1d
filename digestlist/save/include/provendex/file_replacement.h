// Writing a file's new content so that the file the user has stays whole,
// and stays that file, until the new content is complete and on disk. See the
// top of file_replacement.cpp for how.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "provendex/list_lock.h"
#include "provendex/side_file.h"

namespace provendex {

// The name of the copy of a list's old content kept while the list is
// rewritten in place. A save killed in that moment leaves it behind.
std::string BackupPathOf(const std::string& target);
// What the person is told of a file found under that name beside the list
// `target` (named `path` to them): a backup an interrupted save left, or a
// file that cannot be one (another user's, a link, a FIFO). Empty when there
// is none. Only while the writers' lock or the list's own lock is held is a
// backup surely left over, not one a save in progress is using.
std::string LeftoverBackupNotice(const std::string& path, const std::string& target);

class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares the write. False when the target may not be written: the path is
  // empty, its folder is missing or takes no new file, or it exists and is not
  // a regular file or is write-protected. Root passes every access() test, so
  // a target with no write bit for anyone counts as write-protected for every
  // user alike.
  bool Begin();
  // Adds bytes to the new content; they are written out in large chunks.
  bool Append(std::string_view bytes);
  // Whether the new content written so far is byte for byte what the file at
  // `path` holds now (a save of it would then change nothing).
  bool NewContentEquals(const std::string& path);
  // Writes the rest, syncs it to disk and puts the new content in the
  // target's place. False when any of that failed; the target is then as it
  // was (the notice says otherwise, should even restoring it have failed).
  bool Commit();

  // What the person should be told beyond the save's success or failure: a
  // backup left by an interrupted save, why a save was refused, where the old
  // content is kept. Empty when there is nothing more to tell; taking it
  // empties it.
  std::string TakeNotice();

  // Why the save failed, and what became of the list, as one sentence:
  // "No space left on device; the list was left as it was." Empty before a
  // failure.
  std::string FailureCause() const;
  // Whether the failure came from write protection (a read-only file, a
  // folder this user may not change or that is missing, a read-only file
  // system).
  bool FailedForWriteProtection() const;

  // Makes a new file only: a file (or link) already at the path, or one made
  // there before Commit, is left alone and the write fails with NameTaken.
  // Call before Begin.
  void SetNewFileOnly() { newFileOnly_ = true; }
  // Whether the write failed because something had the name already.
  bool NameTaken() const { return nameTaken_; }
  // Whether a rewrite in place waits for the readers of the list to finish
  // (it holds the list's own lock while the bytes change); without waiting
  // it is refused while one reads.
  void SetRewriteWait(LockWait wait) { rewriteWait_ = std::move(wait); }

 private:
  void AddNotice(const std::string& text);
  bool Fail(int error);
  bool WriteOut();
  bool ReplaceInPlace();
  bool KeepOldContentAside(int target, off_t oldSize);
  bool RestoreOldContent(int target, off_t oldSize);

  std::string path_;
  std::string target_;  // path_ with a symbolic link followed
  std::string backup_;
  struct stat existing_ {};
  bool exists_ = false;
  bool renameKeepsIdentity_ = false;
  SideFile content_;
  std::string pending_;
  std::string notice_;
  LockWait rewriteWait_;
  int failure_ = 0;            // the errno of the step that failed
  std::string failureText_;    // or, for a refusal, its reason in words
  bool oldContentOnlyInBackup_ = false;
  bool failed_ = false;
  bool committed_ = false;
  bool newFileOnly_ = false;
  bool nameTaken_ = false;
};

}  // namespace provendex
