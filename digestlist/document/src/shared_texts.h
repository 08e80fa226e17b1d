// Texts that many lines of a list have in common (the timestamp of a run,
// the folder a thousand files sit in), each held once and known by its
// number. A text, once taken, stays until Clear: numbers never change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

class SharedTexts {
 public:
  // The number of `text`, taken in if it is not held yet. Nothing when the
  // table can take no more (4 GiB of text, or 2^31 texts): the caller keeps
  // that text itself. Throws std::bad_alloc, leaving the table as it was.
  std::optional<std::uint32_t> Take(std::string_view text);
  std::string_view At(std::uint32_t number) const {
    const std::uint32_t start = number == 0 ? 0 : ends_[number - 1];
    return std::string_view(pool_).substr(start, ends_[number] - start);
  }
  std::size_t Count() const { return ends_.size(); }
  void Clear() { *this = SharedTexts{}; }

 private:
  static constexpr std::uint32_t kEmpty = 0;

  void Grow();
  std::size_t SlotOf(std::string_view text, std::uint64_t hash) const;

  std::string pool_;                 // the texts one after another
  std::vector<std::uint32_t> ends_;  // where each text ends in pool_
  std::vector<std::uint32_t> slots_;  // open addressing: number + 1, or kEmpty
  // The text taken last, tried before the table: lines come in runs of one
  // timestamp and one folder.
  std::uint32_t last_ = 0;
};

}  // namespace provendex
