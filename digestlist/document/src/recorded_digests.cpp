/*
 * Stores each digest as one short record in fixed-size blocks and returns its position as a
 * number. Add builds the record in packed_, then copies it whole into one block, leaving a tail
 * that is too small unused. At splits the position back into block and offset.
 */
#include "recorded_digests.h"

#include <cstring>

#include "packed_hex.h"

namespace provendex {

// Each digest: its form (a HexCase), its length in characters, then its
// characters packed or as they are.
std::optional<std::uint32_t> RecordedDigests::Add(std::string_view digest, std::uint32_t limit) {
  packed_.resize(2 + digest.size());
  const HexCase letterCase = PackHex(digest, packed_.data() + 2);
  packed_[0] = static_cast<char>(letterCase);
  packed_[1] = static_cast<char>(digest.size());
  if (letterCase == HexCase::NotHex) {
    // PackHex may have written here before giving up, so the raw characters go in after it.
    std::memcpy(packed_.data() + 2, digest.data(), digest.size());
  } else {
    packed_.resize(2 + digest.size() / 2);
  }
  const bool startsBlock = kBlockSize - usedInLastBlock_ < packed_.size();
  const std::uint64_t place = startsBlock ? blocks_.size() * kBlockSize
                                          : (blocks_.size() - 1) * kBlockSize + usedInLastBlock_;
  if (place + packed_.size() > limit) return std::nullopt;
  if (startsBlock) {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    usedInLastBlock_ = 0;
  }
  std::memcpy(blocks_.back().get() + usedInLastBlock_, packed_.data(), packed_.size());
  usedInLastBlock_ += packed_.size();
  return static_cast<std::uint32_t>(place);
}

std::string_view RecordedDigests::At(std::uint32_t place, std::string& scratch) const {
  const char* at = blocks_[place / kBlockSize].get() + place % kBlockSize;
  const auto letterCase = static_cast<HexCase>(at[0]);
  const auto length = static_cast<unsigned char>(at[1]);
  // Text kept as it was is viewed in the block itself; hex is viewed in scratch until that string
  // changes.
  if (letterCase == HexCase::NotHex) return {at + 2, length};
  scratch.resize(length);
  UnpackHex(at + 2, length, letterCase, scratch.data());
  return scratch;
}

}  // namespace provendex
