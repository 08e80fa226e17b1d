// The text of the list's lines, packed into large blocks instead of one heap
// allocation per line: a loaded list takes little more memory than its file.
// A rewritten line gets new room; the old room is reclaimed by compacting
// once the dead text outweighs the live text.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace provendex {

class LineStore {
 public:
  std::size_t Size() const { return spans_.size(); }
  // Valid until the next change to the store.
  std::string_view Text(std::size_t index) const {
    const Span& span = spans_[index];
    return {blocks_[span.block].get() + span.offset, span.length};
  }

  // Makes room for one more line of `length` characters, so that the Append
  // that follows cannot fail; throws std::bad_alloc when there is none.
  void ReserveForAppend(std::size_t length);
  void Append(std::string_view text);
  void Replace(std::size_t index, std::string_view text);
  // Removes lines first..last (inclusive); the following lines move up.
  void Erase(std::size_t first, std::size_t last);
  // Keeps the lines for which keep(index) is true, in order.
  template <typename Keep>
  void RemoveUnless(Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < spans_.size(); ++i) {
      if (keep(i)) {
        spans_[kept++] = spans_[i];
      } else {
        deadBytes_ += spans_[i].length;
        liveBytes_ -= spans_[i].length;
      }
    }
    spans_.resize(kept);
    CompactIfWorthIt();
  }
  void Clear();

 private:
  struct Span {
    std::uint32_t block;
    std::uint32_t offset;
    std::uint32_t length;
  };
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Room for `length` characters at the end of the last block.
  Span Place(std::string_view text);
  void EnsureRoom(std::size_t length);
  void CompactIfWorthIt();

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> blockSizes_;
  std::size_t usedInLastBlock_ = 0;
  std::vector<Span> spans_;
  std::size_t deadBytes_ = 0;
  std::size_t liveBytes_ = 0;
};

}  // namespace provendex
