// The digest of a whole file as 32 lower-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>

#include "provendex/md5.h"

namespace provendex {

inline constexpr std::size_t kDigestTextLength = 2 * kMd5DigestSize;

// The 16 digest bytes as 32 lower-case hexadecimal digits, first byte first.
std::string DigestText(const unsigned char digest[kMd5DigestSize]);
// `size` digest bytes (any kind's) as lower-case hexadecimal digits.
std::string DigestText(const unsigned char* digest, std::size_t size);

// Why a file could not be digested, besides the system's error numbers:
// its reading went on far past the size it had when it was opened (the
// kernel's pseudo-files give 0 or a nominal size, and some never end).
inline constexpr int kFileNeverEnds = -1;
// Nor can a file be digested with a kind that libcrypto on this system
// refuses to compute (see DigestAlgorithmAvailable).
inline constexpr int kDigestAlgorithmUnavailable = -2;

// How far past its size at opening a file is read before it counts as one
// that never ends: the larger of that size and 64 MiB. A file that is still
// being written to when it is read may grow a little; one that doubles
// meanwhile has no digest worth recording.
std::uint64_t ReadingBound(std::uint64_t sizeAtOpen);

// The reason a person reads for `errorNumber`: the system's text, "is a
// folder" for EISDIR, "not a regular file" for ENODEV (a pipe, a socket, a
// device), or the text for kFileNeverEnds or kDigestAlgorithmUnavailable.
std::string DigestErrorText(int errorNumber);

// Whether `errorNumber` says the program ran short of something (descriptors,
// memory), which is no fact about the file: retried with fewer files open,
// or the whole run stops.
bool IsShortOfResources(int errorNumber);

// Digests the file at `path`. Only regular files (or links to them) can be
// digested; a missing file, a folder, a pipe, socket or device, or an empty
// path cannot be opened: the result is false and `digestText` is untouched.
// Opening never blocks. A file whose reading fails part-way, or that is
// read past ReadingBound, cannot be read either: false, with no digest of
// the part read. `errorNumber` receives why (see DigestErrorText).
bool FileDigest(const std::string& path, std::string& digestText, int& errorNumber);
bool FileDigest(const std::string& path, std::string& digestText);

}  // namespace provendex
