// A new file beside a target, in the target's folder, that carries no name a
// walk could find until it is whole: an unnamed file (O_TMPFILE) where the
// file system has them, else a hidden temporary name ".NAME.XXXXXXXX.tmp".
// Either way the file is locked while this process has it open, so a later
// save can tell a temporary name left by a killed process from one in use.
#pragma once

#include <string>

namespace provendex {

class SideFile {
 public:
  SideFile() = default;
  // An unnamed file vanishes with its descriptor; a named one is removed.
  ~SideFile();
  SideFile(const SideFile&) = delete;
  SideFile& operator=(const SideFile&) = delete;

  // Makes the file for `target` with permission bits `mode` (the umask
  // applies). False, with errno set, when the folder takes no new file.
  bool Create(const std::string& target, unsigned mode);
  int Descriptor() const { return fd_; }

  // Gives the file the name `path`, which must not exist yet.
  bool LinkAs(const std::string& path);
  // Puts the file in the place of `path`, replacing what is there at once.
  bool RenameOver(const std::string& path);
  // Closes the file; false when the close reported a late write failure.
  bool Close();

 private:
  bool LinkUnder(const std::string& name);

  std::string target_;
  std::string temporaryName_;  // empty while the file has no name of its own
  int fd_ = -1;
};

// Syncs the folder of `path`, so that a name made or changed in it lasts.
bool SyncFolderOf(const std::string& path);
// Removes the temporary names of saves of `target` that were killed before
// they ended: those of this user's that no living process holds locked.
void RemoveAbandonedTemporaries(const std::string& target);

}  // namespace provendex
