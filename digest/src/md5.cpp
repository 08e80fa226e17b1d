// MD5 (RFC 1321): starting, feeding input, finishing, and resuming a stream
// part-way. The compression function itself is in md5_transform.cpp.
#include "provendex/md5.h"

#include <cassert>
#include <cstring>

#include "md5_blocks.h"
#include "provendex/internal/md5_internal.h"

namespace provendex {
namespace md5_detail {

// The fields of MD5_CTX under the reference implementation's names, for the
// functions of this file only.
struct ContextAccess {
  struct Fields {
    std::uint32_t (&state)[4];           // chaining value A, B, C, D
    std::uint32_t (&count)[2];           // input bits mod 2^64, low word first
    unsigned char (&buffer)[kMd5BlockSize];  // input not yet making up a whole block
  };
  static Fields Of(MD5_CTX* context) { return {context->state, context->count, context->buffer}; }
};

}  // namespace md5_detail

namespace {

using md5_detail::ContextAccess;

// Writes each word least significant byte first.
void EncodeWords(unsigned char* output, const std::uint32_t* input, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    output[4 * i] = static_cast<unsigned char>(input[i]);
    output[4 * i + 1] = static_cast<unsigned char>(input[i] >> 8);
    output[4 * i + 2] = static_cast<unsigned char>(input[i] >> 16);
    output[4 * i + 3] = static_cast<unsigned char>(input[i] >> 24);
  }
}

// The bit count, kept modulo 2^64 in two words, low word first.
std::uint64_t BitCount(const std::uint32_t count[2]) { return std::uint64_t{count[1]} << 32 | count[0]; }

void SetBitCount(std::uint32_t count[2], std::uint64_t bits) {
  count[0] = static_cast<std::uint32_t>(bits);
  count[1] = static_cast<std::uint32_t>(bits >> 32);
}

}  // namespace

void MD5Init(MD5_CTX* context) {
  static constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  MD5Resume(context, kInitialState, 0);
}

void MD5Resume(MD5_CTX* context, const std::uint32_t state[4], std::uint64_t bytesHashed) {
  const ContextAccess::Fields fields = ContextAccess::Of(context);
  std::memcpy(fields.state, state, sizeof fields.state);
  // A whole number of blocks leaves nothing waiting in the buffer, so the
  // count alone says where the stream stands.
  assert(bytesHashed % kMd5BlockSize == 0);
  SetBitCount(fields.count, bytesHashed * 8);
}

void MD5Update(MD5_CTX* context, const unsigned char* input, std::size_t length) {
  const ContextAccess::Fields fields = ContextAccess::Of(context);
  std::size_t index = (fields.count[0] >> 3) & 0x3f;  // bytes waiting in buffer

  // Adding length x 8 to the whole 64-bit count is the reference's carry out
  // of the low word plus length >> 29 into the high word, for any length.
  SetBitCount(fields.count, BitCount(fields.count) + std::uint64_t{length} * 8);

  const std::size_t partLen = kMd5BlockSize - index;
  std::size_t i = 0;
  if (length >= partLen) {
    std::memcpy(&fields.buffer[index], input, partLen);
    md5_detail::TransformBlocks(fields.state, fields.buffer, 1);
    // Whole blocks are compressed straight from the caller's input.
    const std::size_t wholeBlocks = (length - partLen) / kMd5BlockSize;
    md5_detail::TransformBlocks(fields.state, input + partLen, wholeBlocks);
    i = partLen + wholeBlocks * kMd5BlockSize;
    index = 0;
  }
  if (i < length) std::memcpy(&fields.buffer[index], input + i, length - i);
}

void MD5Final(unsigned char digest[kMd5DigestSize], MD5_CTX* context) {
  static constexpr unsigned char kPadding[kMd5BlockSize] = {0x80};
  const ContextAccess::Fields fields = ContextAccess::Of(context);

  unsigned char bitCount[8];
  EncodeWords(bitCount, fields.count, 2);

  // Pad to 56 bytes modulo 64, then append the length: a second block is
  // needed exactly when 56 or more bytes are waiting.
  const std::uint32_t index = (fields.count[0] >> 3) & 0x3f;
  const std::uint32_t padLen = (index < 56) ? (56 - index) : (120 - index);
  MD5Update(context, kPadding, padLen);
  MD5Update(context, bitCount, 8);

  EncodeWords(digest, fields.state, 4);

  // Leave nothing of the message behind. A volatile pointer keeps the
  // compiler from dropping stores to an object that is not read again.
  volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(context);
  for (std::size_t k = 0; k < sizeof *context; ++k) bytes[k] = 0;
}

void MD5Transform(std::uint32_t state[4], const unsigned char block[kMd5BlockSize]) {
  md5_detail::TransformBlocks(state, block, 1);
}

}  // namespace provendex
