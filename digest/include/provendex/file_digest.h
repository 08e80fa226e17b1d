// The digest of a whole file as 32 lower-case hexadecimal digits.
#pragma once

#include <string>

#include "provendex/md5.h"

namespace provendex {

inline constexpr std::size_t kDigestTextLength = 2 * kMd5DigestSize;

// The 16 digest bytes as 32 lower-case hexadecimal digits, first byte first.
std::string DigestText(const unsigned char digest[kMd5DigestSize]);

// Digests the file at `path`. Only regular files (or links to them) can be
// digested; a missing file, a folder, a pipe, socket or device, or an empty
// path cannot be opened: the result is false and `digestText` is untouched.
// Opening never blocks. A read error after opening ends the input.
bool FileDigest(const std::string& path, std::string& digestText);

}  // namespace provendex
