#include "path_index.h"

#include <functional>

#include "provendex/digest_document.h"

namespace provendex {

std::uint32_t LinePathIndex::HashOf(std::string_view path) {
  const std::size_t h = std::hash<std::string_view>{}(path);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

int LinePathIndex::Find(std::string_view path) {
  if (stale_) Rebuild();
  if (slots_.empty()) return -1;
  const std::uint32_t hash = HashOf(path);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == kEmpty) return -1;
    if (hashes_[i] == hash && LinePath(lines_[slot - 1]) == path) return static_cast<int>(slot - 1);
  }
}

void LinePathIndex::ReserveForAppend() {
  // Keep the table at most half full.
  if (!stale_ && 2 * (used_ + 1) > slots_.size()) Grow(2 * (used_ + 1));
}

void LinePathIndex::NoteAppended(int index) {
  if (stale_) return;
  const std::string& line = lines_[static_cast<std::size_t>(index)];
  if (IsCommentLine(line)) return;
  ReserveForAppend();
  Insert(static_cast<std::uint32_t>(index), HashOf(LinePath(line)));
}

void LinePathIndex::Clear() {
  slots_.clear();
  hashes_.clear();
  used_ = 0;
  stale_ = false;
}

void LinePathIndex::Rebuild() {
  Clear();
  Grow(2 * lines_.size() + 2);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (!IsCommentLine(lines_[i])) Insert(static_cast<std::uint32_t>(i), HashOf(LinePath(lines_[i])));
  }
}

void LinePathIndex::Grow(std::size_t minimumSlots) {
  std::size_t size = 16;
  while (size < minimumSlots) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<std::uint32_t> oldSlots(size, kEmpty);
  std::vector<std::uint32_t> oldHashes(size, 0);
  oldSlots.swap(slots_);
  oldHashes.swap(hashes_);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < oldSlots.size(); ++i) {
    if (oldSlots[i] == kEmpty) continue;
    std::size_t j = oldHashes[i] & mask;
    while (slots_[j] != kEmpty) j = (j + 1) & mask;
    slots_[j] = oldSlots[i];
    hashes_[j] = oldHashes[i];
  }
}

void LinePathIndex::Insert(std::uint32_t lineIndex, std::uint32_t hash) {
  const std::string_view path = LinePath(lines_[lineIndex]);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t slot = slots_[i];
    if (slot == kEmpty) {
      slots_[i] = lineIndex + 1;
      hashes_[i] = hash;
      ++used_;
      return;
    }
    if (hashes_[i] == hash && LinePath(lines_[slot - 1]) == path) return;
  }
}

}  // namespace provendex
