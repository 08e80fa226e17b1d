/*
 * Hands each digest request to FileDigest and returns its verdict unchanged.
 */
#include "provendex/digest_provider.h"

#include "provendex/file_digest.h"

namespace provendex {

bool FileDigestProvider::Digest(const std::string& path, std::string& digestText) {
  return FileDigest(path, digestText);
}

}  // namespace provendex
