// The digest of one whole file, read once from start to end through a buffer
// of fixed size.
#include "provendex/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "provendex/internal/regular_file.h"

namespace provendex {
namespace {

// Large enough that system calls cost little next to the hashing, small
// enough to stay in the second-level cache.
constexpr std::size_t kReadBufferSize = 256 * 1024;

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Feeds the rest of the file into `context`. Returns 0 at the end of the
// file, or why the file could not be read whole.
int HashContent(int fd, std::uint64_t sizeAtOpen, MD5_CTX& context) {
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadBufferSize]);
  const std::uint64_t bound = sizeAtOpen + ReadingBound(sizeAtOpen);
  std::uint64_t read = 0;
  for (;;) {
    const ssize_t got = ReadPart(fd, buffer.get(), kReadBufferSize);
    if (got < 0) return errno;
    if (got == 0) return 0;
    read += static_cast<std::uint64_t>(got);
    if (read > bound) return kFileNeverEnds;
    MD5Update(&context, buffer.get(), static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string DigestText(const unsigned char digest[kMd5DigestSize]) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text(kDigestTextLength, '0');
  for (std::size_t i = 0; i < kMd5DigestSize; ++i) {
    text[2 * i] = kHexDigits[digest[i] >> 4];
    text[2 * i + 1] = kHexDigits[digest[i] & 0x0f];
  }
  return text;
}

std::uint64_t ReadingBound(std::uint64_t sizeAtOpen) {
  return std::max<std::uint64_t>(sizeAtOpen, std::uint64_t{64} << 20);
}

std::string DigestErrorText(int errorNumber) {
  switch (errorNumber) {
    case EISDIR: return "is a folder";
    case ENODEV: return "not a regular file";
    case kFileNeverEnds: return "it went on far past the size it had when opened";
    default: return std::generic_category().message(errorNumber);
  }
}

bool IsShortOfResources(int errorNumber) {
  return errorNumber == EMFILE || errorNumber == ENFILE || errorNumber == ENOMEM;
}

bool FileDigest(const std::string& path, std::string& digestText) {
  int errorNumber = 0;
  return FileDigest(path, digestText, errorNumber);
}

bool FileDigest(const std::string& path, std::string& digestText, int& errorNumber) {
  off_t size = 0;
  const FileDescriptor file(OpenRegularFile(path, &size));
  if (file.get() < 0) {
    errorNumber = errno;
    return false;
  }
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  MD5_CTX context;
  MD5Init(&context);
  errorNumber = HashContent(file.get(), static_cast<std::uint64_t>(size), context);
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  if (errorNumber != 0) return false;
  digestText = DigestText(digest);
  return true;
}

}  // namespace provendex
