#include "line_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace provendex {

void LineStore::EnsureRoom(std::size_t length) {
  if (!blocks_.empty() && blockSizes_.back() - usedInLastBlock_ >= length) return;
  const std::size_t size = std::max(kBlockSize, length);
  blocks_.reserve(blocks_.size() + 1);
  blockSizes_.reserve(blockSizes_.size() + 1);
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
  blockSizes_.push_back(size);
  usedInLastBlock_ = 0;
}

void LineStore::ReserveForAppend(std::size_t length) {
  EnsureRoom(length);
  if (spans_.size() == spans_.capacity()) spans_.reserve(std::max<std::size_t>(64, spans_.size() * 3 / 2));
}

LineStore::Span LineStore::Place(std::string_view text) {
  EnsureRoom(text.size());
  Span span{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(usedInLastBlock_),
            static_cast<std::uint32_t>(text.size())};
  if (!text.empty()) std::memcpy(blocks_.back().get() + usedInLastBlock_, text.data(), text.size());
  usedInLastBlock_ += text.size();
  liveBytes_ += text.size();
  return span;
}

void LineStore::Append(std::string_view text) {
  ReserveForAppend(text.size());
  spans_.push_back(Place(text));
}

void LineStore::Replace(std::size_t index, std::string_view text) {
  const std::uint32_t oldLength = spans_[index].length;
  // Rewriting in place is safe whenever the new text is no longer: nothing
  // else points into a line's room.
  if (text.size() <= oldLength) {
    Span& span = spans_[index];
    std::memmove(blocks_[span.block].get() + span.offset, text.data(), text.size());
    span.length = static_cast<std::uint32_t>(text.size());
    deadBytes_ += oldLength - text.size();
    liveBytes_ -= oldLength - text.size();
  } else {
    const Span placed = Place(text);
    spans_[index] = placed;
    deadBytes_ += oldLength;
    liveBytes_ -= oldLength;
  }
  CompactIfWorthIt();
}

void LineStore::Erase(std::size_t first, std::size_t last) {
  for (std::size_t i = first; i <= last; ++i) {
    deadBytes_ += spans_[i].length;
    liveBytes_ -= spans_[i].length;
  }
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(first),
               spans_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  CompactIfWorthIt();
}

void LineStore::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  blockSizes_.clear();
  blockSizes_.shrink_to_fit();
  spans_.clear();
  spans_.shrink_to_fit();
  usedInLastBlock_ = 0;
  deadBytes_ = 0;
  liveBytes_ = 0;
}

void LineStore::CompactIfWorthIt() {
  if (deadBytes_ < kBlockSize || deadBytes_ < liveBytes_) return;
  try {
    LineStore packed;
    packed.spans_.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) packed.Append(Text(i));
    *this = std::move(packed);
  } catch (const std::bad_alloc&) {
    // Compacting only saves memory; without room for it the lines stay put.
  }
}

}  // namespace provendex
