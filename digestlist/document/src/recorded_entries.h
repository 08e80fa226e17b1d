// What the list recorded for files whose lines now say something else: the
// digest a line held before its file could not be read or was found to
// differ, and the timestamp text it was recorded at. A list of a million
// missing files keeps a million of them: each digest is packed two digits
// to a byte where it can be, each timestamp held once, in blocks that are
// added to, never copied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared_texts.h"

namespace provendex {

class RecordedEntries {
 public:
  // The longest digest held, in characters.
  static constexpr std::size_t kLongestDigest = 255;

  // Keeps `digest` (at most kLongestDigest characters) and `timestamp` and
  // gives their place, from 0; nothing once the places would pass `limit`.
  // Throws std::bad_alloc, keeping nothing.
  std::optional<std::uint32_t> Add(std::string_view digest, std::string_view timestamp, std::uint32_t limit);
  // The digest kept at `place`, made in `scratch`.
  std::string_view DigestAt(std::uint32_t place, std::string& scratch) const;
  std::string_view TimestampAt(std::uint32_t place) const;
  void Clear() { *this = RecordedEntries{}; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  const char* EntryAt(std::uint32_t place) const { return blocks_[place / kBlockSize].get() + place % kBlockSize; }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t usedInLastBlock_ = kBlockSize;  // none yet: the next one starts a block
  SharedTexts timestamps_;
  std::string entry_;  // the entry being added
};

}  // namespace provendex
