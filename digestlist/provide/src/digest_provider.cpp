#include "provendex/digest_provider.h"

#include <sys/stat.h>

#include "provendex/streaming_digest.h"

namespace provendex {

bool DigestProvider::DigestNow(const std::string& path, std::string& digestText) {
  lastErrorNumber_ = 0;
  if (!FileDigestOf(algorithm_, path, digestText, lastErrorNumber_)) return false;
  // Only for the progress display: the size as it is now.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) bytesDigested_ += static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool FileDigestProvider::Digest(const std::string& path, std::string& digestText) {
  return DigestNow(path, digestText);
}

}  // namespace provendex
