// The MD5 compression function over runs of whole 64-byte blocks. Internal to
// the digest engine: MD5Transform is one block of it, and MD5Update hands it
// every run of whole blocks of the caller's input in one call, so the four
// chaining words stay in registers from block to block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace provendex::md5_detail {

// Word i of a block, least significant byte first whatever the machine.
inline std::uint32_t LoadWord(const unsigned char* block, int i) {
  const unsigned char* p = block + 4 * i;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  } else {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }
}

// Applies the compression function to `blocks` consecutive 64-byte blocks at
// `data`, updating the four chaining words in `state`.
void TransformBlocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks);

// The same for two streams at once, `blocks` blocks of each: their two
// chains of dependent operations interleave, so together they run about 1.5
// times as fast as one after the other (measured on an AMD Zen 3: 0.94 GB/s
// against 0.6), faster than a pass of a lane kernel for two streams.
void TransformBlockPairs(std::uint32_t state[4], const unsigned char* data, std::uint32_t state2[4],
                         const unsigned char* data2, std::size_t blocks);

}  // namespace provendex::md5_detail
