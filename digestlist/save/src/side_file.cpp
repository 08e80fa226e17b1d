#include "provendex/side_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

#include "provendex/path_rules.h"

namespace provendex {
namespace {

constexpr int kTemporaryNameTries = 100;
constexpr std::size_t kSuffixDigits = 8;
constexpr std::string_view kTemporaryEnding = ".tmp";
// Keeps the temporary name within NAME_MAX however long the target's name is.
constexpr std::size_t kMaxNameStemLength = 200;

// ".NAME." for the target's file name, shortened where it is long.
std::string TemporaryStem(const std::string& target) {
  const std::string folder = DirectoryPart(target, PathRules::Posix);
  std::string stem(1, '.');
  stem.append(target, folder.size(), kMaxNameStemLength);
  stem.push_back('.');
  return stem;
}

std::string FreshTemporaryName(const std::string& target, std::random_device& randomSource) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%08x.tmp", static_cast<unsigned>(randomSource()));
  return DirectoryPart(target, PathRules::Posix) + TemporaryStem(target) + suffix;
}

bool IsTemporaryNameOf(std::string_view name, const std::string& stem) {
  if (name.size() != stem.size() + kSuffixDigits + kTemporaryEnding.size()) return false;
  if (!name.starts_with(stem) || !name.ends_with(kTemporaryEnding)) return false;
  for (const char c : name.substr(stem.size(), kSuffixDigits)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

bool SyncFolderOf(const std::string& path) {
  const std::string folder = DirectoryPart(path, PathRules::Posix);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

void RemoveAbandonedTemporaries(const std::string& target) {
  const std::string folder = DirectoryPart(target, PathRules::Posix);
  const std::string stem = TemporaryStem(target);
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryNameOf(entry->d_name, stem)) continue;
    const std::string path = folder + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    // A lock that is free means the process that made the file is gone. Only
    // a file of this user's can be one this program made: in a shared folder
    // a name of that form may be another user's, and is not ours to remove.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(listing);
}

SideFile::~SideFile() {
  Close();
  if (!temporaryName_.empty()) ::unlink(temporaryName_.c_str());
}

bool SideFile::Create(const std::string& target, unsigned mode) {
  target_ = target;
  const std::string folder = DirectoryPart(target, PathRules::Posix);
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a hidden name, made exclusively.
    std::random_device randomSource;
    for (int attempt = 0; attempt < kTemporaryNameTries && fd_ < 0; ++attempt) {
      const std::string candidate = FreshTemporaryName(target, randomSource);
      fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) temporaryName_ = candidate;
      else if (errno != EEXIST) break;
    }
  }
  if (fd_ < 0) return false;
  ::flock(fd_, LOCK_EX);  // ours alone: it cannot be held by anyone else yet
  return true;
}

bool SideFile::LinkUnder(const std::string& name) {
  if (!temporaryName_.empty()) return ::link(temporaryName_.c_str(), name.c_str()) == 0;
  // Linking an unnamed file through /proc needs no privilege; AT_EMPTY_PATH
  // is the way where /proc is not mounted.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

bool SideFile::LinkAs(const std::string& path) {
  if (!LinkUnder(path)) return false;
  if (!temporaryName_.empty()) {
    ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
  }
  return true;
}

bool SideFile::RenameOver(const std::string& path) {
  if (temporaryName_.empty()) {
    // rename() needs a name: the file gets one only for the moment between
    // these two calls.
    std::random_device randomSource;
    for (int attempt = 0; attempt < kTemporaryNameTries && temporaryName_.empty(); ++attempt) {
      const std::string candidate = FreshTemporaryName(target_, randomSource);
      if (LinkUnder(candidate)) temporaryName_ = candidate;
      else if (errno != EEXIST) return false;
    }
    if (temporaryName_.empty()) return false;
  }
  if (::rename(temporaryName_.c_str(), path.c_str()) != 0) return false;
  temporaryName_.clear();
  return true;
}

bool SideFile::Close() {
  if (fd_ < 0) return true;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

}  // namespace provendex
