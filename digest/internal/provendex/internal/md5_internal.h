// What the digest engine's own parts and its tests reach below the public MD5
// functions: the block size, the compression function of one block, and
// resuming a context part-way through a stream. Not for the front ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "provendex/md5.h"

namespace provendex {

inline constexpr std::size_t kMd5BlockSize = 64;  // bytes per compression block

// The compression function of one 64-byte block. MD5Update runs the same
// function over each run of whole blocks in the caller's input at once.
void MD5Transform(std::uint32_t state[4], const unsigned char block[kMd5BlockSize]);

// Makes `context` continue a stream whose first `bytesHashed` bytes, a whole
// number of blocks, went through the compression function and left the
// chaining value `state`: the next MD5Update and MD5Final give what they would
// have given had every one of those bytes gone through this context.
void MD5Resume(MD5_CTX* context, const std::uint32_t state[4], std::uint64_t bytesHashed);

}  // namespace provendex
