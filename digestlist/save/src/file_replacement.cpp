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
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    errno = EACCES;
    return false;
  }
  return ::access(path.c_str(), W_OK) == 0;
}

std::string Reason(int error) { return " (" + std::string(std::strerror(error)) + ")"; }

// What a name in the place of the backup is, when it cannot be a backup this
// program made: a backup is a regular file of the user who saved, of the
// list's owner, or of root. Empty when it may be one.
std::string ForeignFileDescription(const struct stat& found, const struct stat* list) {
  const std::string owner = "user " + std::to_string(found.st_uid);
  if (S_ISLNK(found.st_mode)) return "a symbolic link made by " + owner;
  if (!S_ISREG(found.st_mode)) return "no regular file (" + owner + " made it)";
  const bool ours = found.st_uid == ::geteuid() || found.st_uid == 0 || (list && found.st_uid == list->st_uid);
  return ours ? std::string() : "a file of " + owner;
}

// In a sticky folder that everyone may write, a symbolic link of one user
// may lead another to write over a file of their own: as the kernel's rule
// for such folders has it, a link is followed only for its owner, or where
// the folder's owner made it.
bool LinkInSharedFolderRefused(const std::string& linkPath, const struct stat& link) {
  const std::string folder = DirectoryPart(linkPath, PathRules::Posix);
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
  const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  return shared && link.st_uid != ::geteuid() && link.st_uid != status.st_uid;
}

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

std::string LeftoverBackupNotice(const std::string& path, const std::string& target) {
  const std::string backup = BackupPathOf(target);
  struct stat found {};
  if (::lstat(backup.c_str(), &found) != 0) return {};
  struct stat list {};
  const bool listExists = ::stat(target.c_str(), &list) == 0;
  const std::string foreign = ForeignFileDescription(found, listExists ? &list : nullptr);
  if (foreign.empty()) {
    return "A backup left by an interrupted save of " + path + " was found: " + backup +
           ". It holds the list as it was before that save, and was left as it is.";
  }
  return backup + ", the name of the backup of " + path + ", is taken by " + foreign +
         ": it is no backup this program made, and was left as it is. Do not put it in the place of the list.";
}

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

std::string FileReplacement::TakeNotice() { return std::exchange(notice_, std::string()); }

bool FileReplacement::Fail(int error) {
  failure_ = error;
  failed_ = true;
  return false;
}

bool FileReplacement::FailedForWriteProtection() const {
  return failureText_.empty() && (failure_ == EACCES || failure_ == EPERM || failure_ == EROFS ||
                                  failure_ == ENOENT || failure_ == ENOTDIR);
}

std::string FileReplacement::FailureCause() const {
  if (failure_ == 0 && failureText_.empty()) return {};
  std::string cause = failureText_;
  if (cause.empty() && !exists_ && (failure_ == ENOENT || failure_ == ENOTDIR)) cause = "Its folder does not exist";
  if (cause.empty()) cause = std::strerror(failure_);
  if (oldContentOnlyInBackup_) return cause + "; the old content of the list is kept whole in " + backup_ + ".";
  return cause + (exists_ ? "; the list was left as it was." : "; nothing was created.");
}

void FileReplacement::AddNotice(const std::string& text) {
  if (!notice_.empty()) notice_ += '\n';
  notice_ += text;
}

bool FileReplacement::Begin() {
  if (path_.empty()) return Fail(ENOENT);
  target_ = path_;

  // Replace what a symbolic link points to, not the link itself.
  struct stat status {};
  const bool named = ::lstat(path_.c_str(), &status) == 0;
  if (named && newFileOnly_) {
    nameTaken_ = true;
    failureText_ = "A file of that name exists";
    return Fail(EEXIST);
  }
  if (named && S_ISLNK(status.st_mode)) {
    if (LinkInSharedFolderRefused(path_, status)) {
      failureText_ = path_ + " is a symbolic link that user " + std::to_string(status.st_uid) +
                     " made in a shared folder, and was not followed";
      return Fail(EACCES);
    }
    if (char* resolved = ::realpath(path_.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }

  exists_ = ::stat(target_.c_str(), &existing_) == 0;
  if (!exists_ && errno != ENOENT) return Fail(errno);
  if (exists_ && !S_ISREG(existing_.st_mode)) {
    failureText_ = "It is not a regular file";
    return Fail(EINVAL);
  }
  if (exists_ && !MayBeWritten(target_, existing_)) return Fail(errno);

  RemoveAbandonedTemporaries(target_);
  backup_ = BackupPathOf(target_);
  const std::string backupNotice = LeftoverBackupNotice(path_, target_);
  if (!backupNotice.empty()) AddNotice(backupNotice);

  // 0666: the umask decides the bits of a list written for the first time.
  if (!content_.Create(target_, 0666)) {
    const int error = errno;
    if (exists_) {
      AddNotice("No new file can be made beside " + path_ + Reason(error) +
                ", so its old content could not be kept safe while it is rewritten; the list was "
                "left as it was.");
    }
    return Fail(error);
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
  if (end < 0 || !WriteAll(fd, pending_.data(), pending_.size(), end)) Fail(errno);
  pending_.clear();
  return !failed_;
}

bool FileReplacement::NewContentEquals(const std::string& path) {
  if (failed_ || content_.Descriptor() < 0 || !WriteOut()) return false;
  const Descriptor other(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  const off_t size = ::lseek(content_.Descriptor(), 0, SEEK_END);
  if (other.get() < 0 || ::fstat(other.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size != size) {
    return false;
  }
  std::string ours(kChunkSize, '\0');
  std::string theirs(kChunkSize, '\0');
  for (off_t offset = 0; offset < size;) {
    const ssize_t got = ::pread(content_.Descriptor(), ours.data(), ours.size(), offset);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const ssize_t read = ::pread(other.get(), theirs.data() + at, static_cast<std::size_t>(got - at), offset + at);
      if (read <= 0) return false;
      at += read;
    }
    if (ours.compare(0, static_cast<std::size_t>(got), theirs, 0, static_cast<std::size_t>(got)) != 0) return false;
    offset += got;
  }
  return true;
}

bool FileReplacement::Commit() {
  if (failed_ || committed_ || content_.Descriptor() < 0) return false;
  if (!WriteOut()) return false;
  if (::fsync(content_.Descriptor()) != 0) return Fail(errno);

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
    if (!exists_ && errno == EEXIST) {
      failureText_ = "A file of that name was made meanwhile";
      nameTaken_ = true;
    }
    return Fail(errno);
  }
  SyncFolderOf(target_);  // the new name is durable only once its folder is synced
  committed_ = true;
  return true;
}

bool FileReplacement::ReplaceInPlace() {
  const Descriptor target(::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now {};
  if (target.get() < 0 || ::fstat(target.get(), &now) != 0) {
    const int error = errno;
    AddNotice("The old content of " + path_ + " cannot be read" + Reason(error) +
              ", so it could not be kept aside while the list is rewritten; the list was left as "
              "it was.");
    return Fail(error);
  }
  // Readers of the list wait while its bytes change, and it waits for them.
  if (!LockWholeFile(target.get(), /*exclusive=*/true, rewriteWait_)) {
    failureText_ = errno == EAGAIN ? "It is being read by another process" : std::strerror(errno);
    return Fail(errno);
  }
  const off_t oldSize = now.st_size;
  const off_t newSize = ::lseek(content_.Descriptor(), 0, SEEK_END);
  if (newSize < 0) return Fail(errno);
  if (!KeepOldContentAside(target.get(), oldSize)) return false;

  // Room for the new content is claimed before the first byte changes, where
  // the file system can tell.
  if (newSize > oldSize && ::fallocate(target.get(), FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    const int error = errno;
    ::unlink(backup_.c_str());
    AddNotice("There is no room to rewrite " + path_ + Reason(error) + "; the list was left as it was.");
    return Fail(error);
  }
  if (CopyBytes(content_.Descriptor(), target.get(), newSize) && ::ftruncate(target.get(), newSize) == 0 &&
      ::fsync(target.get()) == 0) {
    ::unlink(backup_.c_str());
    SyncFolderOf(target_);
    return true;
  }

  const int error = errno;
  const std::string reason = Reason(error);
  if (RestoreOldContent(target.get(), oldSize)) {
    ::unlink(backup_.c_str());
    AddNotice("Rewriting " + path_ + " failed" + reason + "; its old content was put back.");
  } else {
    oldContentOnlyInBackup_ = true;
    AddNotice("Rewriting " + path_ + " failed" + reason + " and its old content could not be put back: " +
              "it is kept whole in " + backup_ + ".");
  }
  return Fail(error);
}

bool FileReplacement::KeepOldContentAside(int target, off_t oldSize) {
  const std::string refused = "The old content of " + path_ + " could not be kept aside in " + backup_;
  const std::string untouched = ", so it was not rewritten; the list was left as it was.";
  struct stat status {};
  if (::lstat(backup_.c_str(), &status) == 0) {
    const std::string foreign = ForeignFileDescription(status, &existing_);
    AddNotice(refused + " (that name is taken" + (foreign.empty() ? "" : " by " + foreign) + ")" + untouched);
    failureText_ = "The name of its backup, " + backup_ + ", is taken";
    return Fail(EEXIST);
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
  return Fail(error);
}

bool FileReplacement::RestoreOldContent(int target, off_t oldSize) {
  const Descriptor backup(::open(backup_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return backup.get() >= 0 && CopyBytes(backup.get(), target, oldSize) &&
         ::ftruncate(target, oldSize) == 0 && ::fsync(target) == 0;
}

}  // namespace provendex
