// Writing a file's new content so that the old content stays whole until the
// new one is complete and on disk: the bytes go to a new file beside the
// target, which is then renamed over it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace provendex {

class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  // A replacement that was not committed is abandoned: its temporary file is
  // removed and the target stays as it was.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Prepares the write. False when the target may not be written: the path is
  // empty, its folder is missing, or it exists and is not a regular file or is
  // write-protected. Root passes every access() test, so a target with no
  // write bit for anyone counts as write-protected for every user alike.
  bool Begin();
  // Adds bytes to the new content; they are written out in large chunks.
  bool Append(std::string_view bytes);
  // Writes the rest, syncs it to disk and puts the new file in the target's
  // place. False when any of that failed; the target is then as it was
  // (except after an in-place rewrite, see the source).
  bool Commit();

 private:
  bool CreateTemporaryBeside(const struct stat* existing);
  bool OpenTargetInPlace();
  bool WriteOut();
  void Abandon();

  std::string path_;
  std::string target_;         // path_ with a symbolic link followed
  std::string temporaryPath_;  // empty when the target is rewritten in place
  std::string pending_;
  int fd_ = -1;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace provendex
