// MD5 message digest (RFC 1321), with the reference implementation's names.
// A context is declared by the caller (on the stack, as a member) and passed
// to MD5Init before each use; what it holds is the digest engine's business.
#pragma once

#include <cstddef>
#include <cstdint>

namespace provendex {

inline constexpr std::size_t kMd5DigestSize = 16;  // bytes in a digest

namespace md5_detail {
struct ContextAccess;
}

// The running state of one digest computation.
class MD5_CTX {
 private:
  friend struct md5_detail::ContextAccess;
  std::uint32_t state[4];
  std::uint32_t count[2];
  unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
// Feeds `length` bytes from `input`; any length, 0 included, any number of
// times.
void MD5Update(MD5_CTX* context, const unsigned char* input, std::size_t length);
// Writes the digest and then zeroes every byte of the context, which must go
// through MD5Init again before it is reused.
void MD5Final(unsigned char digest[kMd5DigestSize], MD5_CTX* context);

}  // namespace provendex
