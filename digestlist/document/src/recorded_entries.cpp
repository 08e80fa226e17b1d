/*
 * Keeps a digest and its timestamp together as one variable-length record, addressed by its
 * position across fixed-size blocks. Add has SharedTexts turn the timestamp into a number, builds
 * the record in entry_ and copies it into a block. DigestAt and TimestampAt read different parts
 * of that same record.
 */
#include "recorded_entries.h"

#include <cstring>

#include "packed_count.h"
#include "packed_hex.h"

namespace provendex {
namespace {

// Each entry: the form of its digest (a HexCase), the digest's length in
// characters, the number of its timestamp (packed_count.h), then the
// digest's characters packed or as they are.
constexpr std::size_t kDigestStart = 2;

}  // namespace

std::optional<std::uint32_t> RecordedEntries::Add(std::string_view digest, std::string_view timestamp,
                                                  std::uint32_t limit) {
  const std::optional<std::uint32_t> timestampNumber = timestamps_.Take(timestamp);
  if (!timestampNumber) return std::nullopt;
  // Sized for the longest count and an unpacked digest, then cut to what was written: 32 hex
  // digits with timestamp number 5 take 2 + 1 + 16 = 19 bytes.
  entry_.resize(kDigestStart + kLongestCount + digest.size());
  char* out = entry_.data() + kDigestStart;
  PutCount(out, *timestampNumber);
  const HexCase letterCase = PackHex(digest, out);
  entry_[0] = static_cast<char>(letterCase);
  entry_[1] = static_cast<char>(digest.size());
  if (letterCase == HexCase::NotHex) {
    std::memcpy(out, digest.data(), digest.size());
    out += digest.size();
  } else {
    out += digest.size() / 2;
  }
  entry_.resize(static_cast<std::size_t>(out - entry_.data()));

  const bool startsBlock = kBlockSize - usedInLastBlock_ < entry_.size();
  const std::uint64_t place = startsBlock ? blocks_.size() * kBlockSize
                                          : (blocks_.size() - 1) * kBlockSize + usedInLastBlock_;
  // Tested before a block is added, so a refusal leaves the blocks alone; a place that passes fits
  // 32 bits.
  if (place + entry_.size() > limit) return std::nullopt;
  if (startsBlock) {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    usedInLastBlock_ = 0;
  }
  std::memcpy(blocks_.back().get() + usedInLastBlock_, entry_.data(), entry_.size());
  usedInLastBlock_ += entry_.size();
  return static_cast<std::uint32_t>(place);
}

std::string_view RecordedEntries::DigestAt(std::uint32_t place, std::string& scratch) const {
  const char* at = EntryAt(place);
  const auto letterCase = static_cast<HexCase>(at[0]);
  const auto length = static_cast<unsigned char>(at[1]);
  const char* digest = at + kDigestStart;
  // Called only to step over the timestamp number, whose size varies.
  GetCount(digest);
  if (letterCase == HexCase::NotHex) return {digest, length};
  scratch.resize(length);
  UnpackHex(digest, length, letterCase, scratch.data());
  return scratch;
}

std::string_view RecordedEntries::TimestampAt(std::uint32_t place) const {
  const char* at = EntryAt(place) + kDigestStart;
  // The view lies in the timestamp pool, which a later Add may move.
  return timestamps_.At(static_cast<std::uint32_t>(GetCount(at)));
}

}  // namespace provendex
