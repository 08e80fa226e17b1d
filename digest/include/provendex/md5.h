// MD5 message digest (RFC 1321), with the reference implementation's names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace provendex {

inline constexpr std::size_t kMd5BlockSize = 64;   // bytes per compression block
inline constexpr std::size_t kMd5DigestSize = 16;  // bytes in a digest

// The running state of one digest computation.
struct MD5_CTX {
  std::uint32_t state[4];                 // chaining value A, B, C, D
  std::uint32_t count[2];                 // number of input bits mod 2^64, low word first
  unsigned char buffer[kMd5BlockSize];    // input not yet making up a whole block
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, std::uint32_t length);
// Writes the digest and then zeroes every byte of the context.
void MD5Final(unsigned char digest[kMd5DigestSize], MD5_CTX* context);
// The compression function of one 64-byte block. MD5Update runs the same
// function over each run of whole blocks in the caller's input at once.
void MD5Transform(std::uint32_t state[4], const unsigned char block[kMd5BlockSize]);

}  // namespace provendex
