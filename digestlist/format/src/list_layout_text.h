// Pieces shared by the recognising and the writing of GNU and BSD list lines:
// the digests they can carry, hexadecimal digits and the escaped form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "provendex/list_layout.h"

namespace provendex::list_layout_text {

struct DigestInfo {
  DigestKind kind;
  std::string_view tag;          // the BSD tag: "MD5", "SHA256", "BLAKE2b"
  std::string_view openSslTag;   // what openssl 3 writes: "SHA2-256(name)= "
  std::string_view displayName;  // "MD5", "SHA-256"
  std::size_t hexLength;
};

// The first kind of each length is the one a GNU line of that length has
// when nothing else says which (128 digits: SHA-512, not BLAKE2b).
inline constexpr DigestInfo kDigests[] = {
    {DigestKind::Md5, "MD5", "MD5", "MD5", 32},
    {DigestKind::Sha1, "SHA1", "SHA1", "SHA-1", 40},
    {DigestKind::Sha224, "SHA224", "SHA2-224", "SHA-224", 56},
    {DigestKind::Sha256, "SHA256", "SHA2-256", "SHA-256", 64},
    {DigestKind::Sha384, "SHA384", "SHA2-384", "SHA-384", 96},
    {DigestKind::Sha512, "SHA512", "SHA2-512", "SHA-512", 128},
    {DigestKind::Blake2b512, "BLAKE2b", "BLAKE2B-512", "BLAKE2b", 128},
};

const DigestInfo& InfoOf(DigestKind kind);

// The digest whose text has that many hexadecimal digits. A GNU line names no
// digest, so its length is all there is to go by.
const DigestInfo* InfoOfHexLength(std::size_t length);

constexpr bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Number of hexadecimal digits from the start of text.
std::size_t HexRunLength(std::string_view text);

bool IsAllHex(std::string_view text);

// The digest as the digest engine prints it: lower-case.
void AppendLowerHex(std::string& out, std::string_view hex);

// Whether md5sum writes the name in the escaped form.
bool NeedsEscaping(std::string_view name);

// Whether every backslash of an escaped name begins "\\", "\n" or "\r";
// md5sum -c refuses a line with any other escape, or a lone one at the end.
bool HasOnlyKnownEscapes(std::string_view escapedName);

std::string Unescaped(std::string_view escapedName);
void AppendEscaped(std::string& out, std::string_view name);

}  // namespace provendex::list_layout_text
