#include "file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace provendex {
namespace {

constexpr std::size_t kChunkSize = 1 << 20;
constexpr int kTemporaryNameTries = 100;
// Keeps the temporary name within NAME_MAX however long the target's name is.
constexpr std::size_t kMaxNameStemLength = 200;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // a full disk, a file-size limit, an I/O error
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The folder of a POSIX path with its trailing "/", or "" for a bare name.
std::string FolderPrefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool MayBeWritten(const std::string& path, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

void SyncFolder(const std::string& target) {
  const std::string folder = FolderPrefix(target);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename itself is durable only once its folder is synced
  ::close(fd);
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() {
  if (!committed_) Abandon();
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

  const bool exists = ::stat(target_.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && !MayBeWritten(target_, status)) return false;

  if (CreateTemporaryBeside(exists ? &status : nullptr)) return true;
  // The folder takes no new file, but the file itself may be written: the
  // only case left is to rewrite it in place, which is not atomic.
  return exists && OpenTargetInPlace();
}

bool FileReplacement::CreateTemporaryBeside(const struct stat* existing) {
  const std::string folder = FolderPrefix(target_);
  // A hidden name beside the target: "." + name + "." + random + ".tmp".
  std::string stem(1, '.');
  stem.append(target_, folder.size(), kMaxNameStemLength);
  stem.push_back('.');
  std::random_device randomSource;
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08x.tmp", static_cast<unsigned>(randomSource()));
    const std::string candidate = folder + stem + suffix;
    // O_EXCL: never open a file someone else made; 0666 lets the umask decide
    // the bits of a list written for the first time, as for any new file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    fd_ = fd;
    temporaryPath_ = candidate;
    if (existing != nullptr) {
      // Keep the owner where allowed (root saving a user's list); where not,
      // the new file stays ours, still with the old permission bits.
      const int ownerKept = ::fchown(fd_, existing->st_uid, existing->st_gid);
      static_cast<void>(ownerKept);
      if (::fchmod(fd_, existing->st_mode & 07777) != 0) {
        failed_ = true;
        return true;  // made and ours: Commit reports the failure and Abandon removes it
      }
    }
    return true;
  }
  return false;
}

bool FileReplacement::OpenTargetInPlace() {
  fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  return fd_ >= 0;
}

bool FileReplacement::Append(std::string_view bytes) {
  if (failed_ || fd_ < 0) return false;
  pending_.append(bytes);
  if (pending_.size() >= kChunkSize) return WriteOut();
  return true;
}

bool FileReplacement::WriteOut() {
  if (!WriteAll(fd_, pending_.data(), pending_.size())) failed_ = true;
  pending_.clear();
  return !failed_;
}

bool FileReplacement::Commit() {
  if (failed_ || fd_ < 0 || committed_) return false;
  bool ok = WriteOut();
  ok = ok && ::fsync(fd_) == 0;
  // close() can report a write that failed late (NFS, a full quota).
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  ok = ok && closed;
  if (ok && !temporaryPath_.empty()) ok = ::rename(temporaryPath_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    failed_ = true;
    Abandon();
    return false;
  }
  committed_ = true;
  if (!temporaryPath_.empty()) SyncFolder(target_);
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

}  // namespace provendex
