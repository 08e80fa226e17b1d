// The digest of one whole file, read once from start to end through a buffer
// of fixed size.
#include "provendex/file_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "page_aligned_buffer.h"
#include "provendex/internal/regular_file.h"
#include "read_whole_file.h"

namespace provendex {

// Computes the MD5 of a whole regular file as lowercase hex, and puts error numbers into words.
// FileDigest opens the file, feeds what ReadWholeFile reads into one MD5 context, then finishes it
// and formats the result through DigestText. A failure is reported as a number that
// DigestErrorText can turn into a message.
std::string DigestText(const unsigned char digest[kMd5DigestSize]) {
  return DigestText(digest, kMd5DigestSize);
}

std::string DigestText(const unsigned char* digest, std::size_t size) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text(2 * size, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // High half first, so the byte 0x3a becomes "3a".
    text[2 * i] = kHexDigits[digest[i] >> 4];
    text[2 * i + 1] = kHexDigits[digest[i] & 0x0f];
  }
  return text;
}

// Never below 64 MiB: a size of 10 MiB gives 64 MiB, one of 100 MiB gives 100 MiB.
std::uint64_t ReadingBound(std::uint64_t sizeAtOpen) {
  return std::max<std::uint64_t>(sizeAtOpen, std::uint64_t{64} << 20);
}

std::string DigestErrorText(int errorNumber) {
  switch (errorNumber) {
    case EISDIR: return "is a folder";
    case ENODEV: return "not a regular file";
    case kFileNeverEnds: return "it went on far past the size it had when opened";
    case kDigestAlgorithmUnavailable: return "this kind of digest cannot be computed on this system";
    default: return std::generic_category().message(errorNumber);
  }
}

// True for errors that speak of exhausted descriptors or memory rather than of the file itself.
bool IsShortOfResources(int errorNumber) {
  return errorNumber == EMFILE || errorNumber == ENFILE || errorNumber == ENOMEM;
}

bool FileDigest(const std::string& path, std::string& digestText) {
  int errorNumber = 0;
  return FileDigest(path, digestText, errorNumber);
}

// On failure digestText keeps its old value and errorNumber says why; on success errorNumber is 0.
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
  const PageAlignedBuffer buffer = NewPageAlignedBuffer(kReadBufferSize);
  errorNumber = ReadWholeFile(file.get(), static_cast<std::uint64_t>(size), buffer.get(), kReadBufferSize,
                              [&context](const unsigned char* bytes, std::size_t length) {
                                MD5Update(&context, bytes, length);
                                return true;
                              });
  unsigned char digest[kMd5DigestSize];
  // Runs even after a failed read, since MD5Final also wipes the context; the digest is then
  // dropped.
  MD5Final(digest, &context);
  if (errorNumber != 0) return false;
  digestText = DigestText(digest);
  return true;
}

}  // namespace provendex
