// MD5 (RFC 1321): starting, feeding input, finishing. The compression
// function itself is in md5_transform.cpp.
#include "provendex/md5.h"

#include <cstring>

#include "md5_blocks.h"

namespace provendex {
namespace {

// Writes each word least significant byte first.
void EncodeWords(unsigned char* output, const std::uint32_t* input, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    output[4 * i] = static_cast<unsigned char>(input[i]);
    output[4 * i + 1] = static_cast<unsigned char>(input[i] >> 8);
    output[4 * i + 2] = static_cast<unsigned char>(input[i] >> 16);
    output[4 * i + 3] = static_cast<unsigned char>(input[i] >> 24);
  }
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  context->count[0] = 0;
  context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const unsigned char* input, std::uint32_t length) {
  std::uint32_t index = (context->count[0] >> 3) & 0x3f;  // bytes waiting in buffer

  // The bit count is kept modulo 2^64 in two words.
  const std::uint32_t bits = length << 3;
  context->count[0] += bits;
  if (context->count[0] < bits) ++context->count[1];
  context->count[1] += length >> 29;

  const std::uint32_t partLen = kMd5BlockSize - index;
  std::uint32_t i = 0;
  if (length >= partLen) {
    std::memcpy(&context->buffer[index], input, partLen);
    md5_detail::TransformBlocks(context->state, context->buffer, 1);
    // Whole blocks are compressed straight from the caller's input.
    const std::uint32_t wholeBlocks = (length - partLen) / kMd5BlockSize;
    md5_detail::TransformBlocks(context->state, input + partLen, wholeBlocks);
    i = partLen + wholeBlocks * kMd5BlockSize;
    index = 0;
  }
  if (i < length) std::memcpy(&context->buffer[index], input + i, length - i);
}

void MD5Final(unsigned char digest[kMd5DigestSize], MD5_CTX* context) {
  static constexpr unsigned char kPadding[kMd5BlockSize] = {0x80};

  unsigned char bitCount[8];
  EncodeWords(bitCount, context->count, 2);

  // Pad to 56 bytes modulo 64, then append the length: a second block is
  // needed exactly when 56 or more bytes are waiting.
  const std::uint32_t index = (context->count[0] >> 3) & 0x3f;
  const std::uint32_t padLen = (index < 56) ? (56 - index) : (120 - index);
  MD5Update(context, kPadding, padLen);
  MD5Update(context, bitCount, 8);

  EncodeWords(digest, context->state, 4);

  // Leave nothing of the message behind. A volatile pointer keeps the
  // compiler from dropping stores to an object that is not read again.
  volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(context);
  for (std::size_t k = 0; k < sizeof *context; ++k) bytes[k] = 0;
}

void MD5Transform(std::uint32_t state[4], const unsigned char block[kMd5BlockSize]) {
  md5_detail::TransformBlocks(state, block, 1);
}

}  // namespace provendex
