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

void LineStore::PrepareAppend(std::string_view text) {
  EncodeLine(text, tables_, prepared_);
  EnsureRoom(prepared_.size());
  if (places_.size() == places_.capacity()) places_.reserve(std::max<std::size_t>(64, places_.size() * 3 / 2));
}

LineStore::Place LineStore::PlacePrepared() {
  const Place place = (static_cast<Place>(blocks_.size() - 1) << 32) | usedInLastBlock_;
  std::memcpy(blocks_.back().get() + usedInLastBlock_, prepared_.data(), prepared_.size());
  usedInLastBlock_ += prepared_.size();
  liveBytes_ += prepared_.size();
  return place;
}

void LineStore::AppendPrepared() { places_.push_back(PlacePrepared()); }

void LineStore::Replace(std::size_t index, std::string_view text) {
  EncodeLine(text, tables_, prepared_);
  char* const record = RecordAt(places_[index]);
  const std::size_t oldSize = RecordSize(record);
  // Rewriting in place is safe whenever the new record is no longer:
  // nothing else points into a line's room.
  if (prepared_.size() <= oldSize) {
    std::memcpy(record, prepared_.data(), prepared_.size());
    NoteDead(oldSize - prepared_.size());
  } else {
    EnsureRoom(prepared_.size());
    places_[index] = PlacePrepared();
    NoteDead(oldSize);
  }
  CompactIfWorthIt();
}

void LineStore::Erase(std::size_t first, std::size_t last) {
  for (std::size_t i = first; i <= last; ++i) NoteDead(RecordSize(RecordAt(places_[i])));
  places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(first),
                places_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  CompactIfWorthIt();
}

void LineStore::Clear() { *this = LineStore{}; }

void LineStore::CompactIfWorthIt() {
  if (deadBytes_ < kBlockSize || deadBytes_ < liveBytes_) return;
  try {
    // Taken apart afresh, the lines also leave behind the shared texts that
    // only removed lines had.
    LineStore packed;
    packed.places_.reserve(places_.size());
    std::string scratch;
    for (std::size_t i = 0; i < places_.size(); ++i) packed.Append(Text(i, scratch));
    *this = std::move(packed);
  } catch (const std::bad_alloc&) {
    // Compacting only saves memory; without room for it the lines stay put.
  }
}

}  // namespace provendex
