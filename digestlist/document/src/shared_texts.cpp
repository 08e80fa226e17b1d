/*
 * Gives each distinct text a number by appending it to one string and finding it again through a
 * hash table. Take tries the last text, then the table, and only then adds, calling Grow so that
 * at least half the slots stay empty.
 */
#include "shared_texts.h"

#include <algorithm>
#include <limits>

#include "provendex/text_hash.h"

namespace provendex {

// Needs a table with a free slot, or the probe would not end. The mask works because sizes are
// powers of two.
std::size_t SharedTexts::SlotOf(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i] == kEmpty || At(slots_[i] - 1) == text) return i;
  }
}

void SharedTexts::Grow() {
  std::vector<std::uint32_t> grown(slots_.empty() ? 64 : 2 * slots_.size(), kEmpty);
  const std::size_t mask = grown.size() - 1;
  for (const std::uint32_t slot : slots_) {
    if (slot == kEmpty) continue;
    // Held texts are all distinct, so the first free slot will do and no text is compared.
    std::size_t i = TextHash(At(slot - 1)) & mask;
    while (grown[i] != kEmpty) i = (i + 1) & mask;
    grown[i] = slot;
  }
  slots_.swap(grown);
}

std::optional<std::uint32_t> SharedTexts::Take(std::string_view text) {
  if (!ends_.empty() && At(last_) == text) return last_;
  const std::uint64_t hash = TextHash(text);
  if (!slots_.empty()) {
    const std::uint32_t found = slots_[SlotOf(text, hash)];
    if (found != kEmpty) return last_ = found - 1;
  }
  constexpr std::size_t kMostBytes = std::numeric_limits<std::uint32_t>::max();
  constexpr std::size_t kMostTexts = std::size_t{1} << 31;
  if (pool_.size() + text.size() > kMostBytes || ends_.size() >= kMostTexts) return std::nullopt;
  // Every allocation first: a failure leaves the table as it was.
  if (2 * (ends_.size() + 1) > slots_.size()) Grow();
  if (ends_.size() == ends_.capacity()) ends_.reserve(std::max<std::size_t>(16, 2 * ends_.size()));
  if (pool_.capacity() < pool_.size() + text.size())
    pool_.reserve(std::max(pool_.size() + text.size(), 2 * pool_.capacity()));
  const auto number = static_cast<std::uint32_t>(ends_.size());
  pool_.append(text);
  ends_.push_back(static_cast<std::uint32_t>(pool_.size()));
  // Looked up afresh, as Grow may have moved the slots: the 33rd text doubles 64 slots, since 66
  // exceeds 64.
  slots_[SlotOf(text, hash)] = number + 1;
  return last_ = number;
}

}  // namespace provendex
