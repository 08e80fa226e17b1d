// The digest of one whole file, read once from start to end through a buffer
// of fixed size.
#include "provendex/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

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

// Feeds the rest of the file into `context`. A read error ends the input just
// as the end of the file does.
void HashContent(int fd, MD5_CTX& context) {
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadBufferSize]);
  for (;;) {
    const std::size_t got = ReadSome(fd, buffer.get(), kReadBufferSize);
    if (got == 0) return;
    MD5Update(&context, buffer.get(), got);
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

bool FileDigest(const std::string& path, std::string& digestText) {
  const FileDescriptor file(OpenRegularFile(path));
  if (file.get() < 0) return false;
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  MD5_CTX context;
  MD5Init(&context);
  HashContent(file.get(), context);
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  digestText = DigestText(digest);
  return true;
}

}  // namespace provendex
