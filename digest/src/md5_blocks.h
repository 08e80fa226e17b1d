// The MD5 compression function over runs of whole 64-byte blocks. Internal to
// the digest engine: MD5Transform is one block of it, and MD5Update hands it
// every run of whole blocks of the caller's input in one call, so the four
// chaining words stay in registers from block to block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace provendex::md5_detail {

// Applies the compression function to `blocks` consecutive 64-byte blocks at
// `data`, updating the four chaining words in `state`.
void TransformBlocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks);

}  // namespace provendex::md5_detail
