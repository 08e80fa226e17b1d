// The digests that lines held before their files could not be read, kept
// for a layout with no error text to write in their place. A list of a
// million missing files keeps a million of them: each is packed two digits
// to a byte where it can be, in blocks that are added to, never copied.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

class RecordedDigests {
 public:
  // The longest digest held, in characters.
  static constexpr std::size_t kLongest = 255;

  // Keeps `digest` (at most kLongest characters) and gives its place, from
  // 0; nothing once the places would pass `limit`. Throws std::bad_alloc,
  // keeping nothing.
  std::optional<std::uint32_t> Add(std::string_view digest, std::uint32_t limit);
  // The digest kept at `place`, made in `scratch`.
  std::string_view At(std::uint32_t place, std::string& scratch) const;
  void Clear() { *this = RecordedDigests{}; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t usedInLastBlock_ = kBlockSize;  // none yet: the next one starts a block
  std::string packed_;  // the digest being added
};

}  // namespace provendex
