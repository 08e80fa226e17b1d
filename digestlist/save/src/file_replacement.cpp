// How a list is saved, so that the person keeps the file they had.
//
// The new content is always written first to a side file in the list's
// folder that has no name (O_TMPFILE; a locked hidden ".NAME.XXXXXXXX.tmp"
// where the file system has no unnamed files), and synced. Then one of two
// ways puts it in place:
//
// - Rename, the ordinary way: taken only when the new file can be the file
//   the user has. The list has no other hard link, the side file could be
//   given its owner, group, permission bits and extended attributes (ACLs
//   are extended attributes), and the folder lets this user replace it (a
//   sticky folder does not, for another user's file). The side file is linked
//   in under a temporary name and renamed over the list at once, and the
//   folder synced. A kill leaves the old list or the new one, and at most,
//   for the instant between link and rename, a temporary name that the next
//   save of the list removes (its lock tells it that no process holds it).
//
// - In place, where a rename would split links, change the owner or drop
//   attributes: the old content is first copied to the backup
//   "NAME.provendex-backup" beside the list (written unnamed, synced, then
//   linked in, so the name only ever holds a whole copy; the folder synced),
//   then the list is rewritten in place (write, truncate, sync) and the
//   backup removed. A kill leaves the old or the new list whole, or a torn
//   list beside the whole backup of its old content. A rewrite that fails
//   part-way puts the old content back from the backup.
//
// Where the old content cannot be made safe (the folder takes no new file, no
// room for the backup, the list cannot be read) the save is refused with the
// list untouched, and the notice says so. A backup found from an earlier save
// is never overwritten or removed: the person is told of it at every save
// until they have looked at it, and a save that would need that name is
// refused.

#include "provendex/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "provendex/file_identity.h"
#include "provendex/path_rules.h"

namespace provendex {
namespace {

constexpr std::size_t kChunkSize = 1 << 20;
constexpr const char* kBackupEnding = ".provendex-backup";

bool WriteAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;  // a full disk, a file-size limit, an I/O error
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    offset += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the first `size` bytes of `from` to the start of `to`.
bool CopyBytes(int from, int to, off_t size) {
  std::string buffer(kChunkSize, '\0');
  for (off_t offset = 0; offset < size;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) {  // the file became shorter than it was
      errno = EIO;
      return false;
    }
    const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(got, size - offset));
    if (!WriteAll(to, buffer.data(), wanted, offset)) return false;
    offset += static_cast<off_t>(wanted);
  }
  return true;
}

bool MayBeWritten(const std::string& path, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

std::string Reason(int error) { return " (" + std::string(std::strerror(error)) + ")"; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string BackupPathOf(const std::string& target) { return target + kBackupEnding; }

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

std::string FileReplacement::TakeNotice() { return std::exchange(notice_, std::string()); }

void FileReplacement::AddNotice(const std::string& text) {
  if (!notice_.empty()) notice_ += '\n';
  notice_ += text;
}

bool FileReplacement::Begin() {
  if (path_.empty()) return false;
  target_ = path_;

  // Replace what a symbolic link points to, not the link itself.
  struct stat status {};
  if (::lstat(path_.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }

  exists_ = ::stat(target_.c_str(), &existing_) == 0;
  if (!exists_ && errno != ENOENT) return false;
  if (exists_ && !MayBeWritten(target_, existing_)) return false;

  RemoveAbandonedTemporaries(target_);
  backup_ = BackupPathOf(target_);
  if (::lstat(backup_.c_str(), &status) == 0) {
    AddNotice("A backup left by an interrupted save of " + path_ + " was found: " + backup_ +
              ". It holds the list as it was before that save, and was left as it is.");
  }

  // 0666: the umask decides the bits of a list written for the first time.
  if (!content_.Create(target_, 0666)) {
    if (exists_) {
      AddNotice("No new file can be made beside " + path_ + Reason(errno) +
                ", so its old content could not be kept safe while it is rewritten; the list was "
                "left as it was.");
    }
    return false;
  }
  if (exists_) {
    const std::string folderPrefix = DirectoryPart(target_, PathRules::Posix);
    struct stat folder {};
    renameKeepsIdentity_ = ::stat(folderPrefix.empty() ? "." : folderPrefix.c_str(), &folder) == 0 &&
                           RenameMayKeepIdentity(existing_, folder) &&
                           GiveIdentity(content_.Descriptor(), target_, existing_);
  }
  return true;
}

bool FileReplacement::Append(std::string_view bytes) {
  if (failed_ || content_.Descriptor() < 0) return false;
  pending_.append(bytes);
  if (pending_.size() >= kChunkSize) return WriteOut();
  return true;
}

bool FileReplacement::WriteOut() {
  const int fd = content_.Descriptor();
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || !WriteAll(fd, pending_.data(), pending_.size(), end)) failed_ = true;
  pending_.clear();
  return !failed_;
}

bool FileReplacement::Commit() {
  if (failed_ || committed_ || content_.Descriptor() < 0) return false;
  if (!WriteOut() || ::fsync(content_.Descriptor()) != 0) {
    failed_ = true;
    return false;
  }

  bool placed = false;
  if (!exists_) {
    placed = content_.LinkAs(target_);  // never over a file that appeared meanwhile
  } else if (renameKeepsIdentity_) {
    placed = content_.RenameOver(target_);
    // A folder that refuses what was foreseen to work still lets the file
    // itself be rewritten.
    if (!placed && (errno == EPERM || errno == EACCES)) {
      committed_ = ReplaceInPlace();
      return committed_;
    }
  } else {
    committed_ = ReplaceInPlace();
    return committed_;
  }
  if (!placed) {
    failed_ = true;
    return false;
  }
  SyncFolderOf(target_);  // the new name is durable only once its folder is synced
  committed_ = true;
  return true;
}

bool FileReplacement::ReplaceInPlace() {
  const Descriptor target(::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now {};
  if (target.get() < 0 || ::fstat(target.get(), &now) != 0) {
    AddNotice("The old content of " + path_ + " cannot be read" + Reason(errno) +
              ", so it could not be kept aside while the list is rewritten; the list was left as "
              "it was.");
    return false;
  }
  const off_t oldSize = now.st_size;
  const off_t newSize = ::lseek(content_.Descriptor(), 0, SEEK_END);
  if (newSize < 0 || !KeepOldContentAside(target.get(), oldSize)) return false;

  // Room for the new content is claimed before the first byte changes, where
  // the file system can tell.
  if (newSize > oldSize && ::fallocate(target.get(), FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    const int error = errno;
    ::unlink(backup_.c_str());
    AddNotice("There is no room to rewrite " + path_ + Reason(error) + "; the list was left as it was.");
    return false;
  }
  if (CopyBytes(content_.Descriptor(), target.get(), newSize) && ::ftruncate(target.get(), newSize) == 0 &&
      ::fsync(target.get()) == 0) {
    ::unlink(backup_.c_str());
    SyncFolderOf(target_);
    return true;
  }

  const std::string reason = Reason(errno);
  if (RestoreOldContent(target.get(), oldSize)) {
    ::unlink(backup_.c_str());
    AddNotice("Rewriting " + path_ + " failed" + reason + "; its old content was put back.");
  } else {
    AddNotice("Rewriting " + path_ + " failed" + reason + " and its old content could not be put back: " +
              "it is kept whole in " + backup_ + ".");
  }
  return false;
}

bool FileReplacement::KeepOldContentAside(int target, off_t oldSize) {
  const std::string refused = "The old content of " + path_ + " could not be kept aside in " + backup_;
  const std::string untouched = ", so it was not rewritten; the list was left as it was.";
  struct stat status {};
  if (::lstat(backup_.c_str(), &status) == 0) {
    AddNotice(refused + " (that name is taken)" + untouched);
    return false;
  }
  SideFile backup;
  // The backup may be read by whoever may read the list, and by no one else.
  const bool kept = backup.Create(target_, 0600) &&
                    ::fchmod(backup.Descriptor(), existing_.st_mode & 0666) == 0 &&
                    CopyBytes(target, backup.Descriptor(), oldSize) && ::fsync(backup.Descriptor()) == 0 &&
                    backup.LinkAs(backup_);
  if (kept && SyncFolderOf(backup_)) return true;
  const int error = errno;
  if (kept) ::unlink(backup_.c_str());
  AddNotice(refused + Reason(error) + untouched);
  return false;
}

bool FileReplacement::RestoreOldContent(int target, off_t oldSize) {
  const Descriptor backup(::open(backup_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return backup.get() >= 0 && CopyBytes(backup.get(), target, oldSize) &&
         ::ftruncate(target, oldSize) == 0 && ::fsync(target) == 0;
}

}  // namespace provendex
