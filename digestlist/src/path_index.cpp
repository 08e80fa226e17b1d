/*
 * Looks up paths by linear probing in a power-of-two table whose slots hold line numbers and
 * hashes, while the path text itself is read back from the line store. Appended lines enter the
 * table at once, unless it is stale: then the next Find rebuilds it from the store. Growth keeps
 * at least half the slots empty, which is what ends the probe loops.
 */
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
    const Slot& slot = slots_[i];
    if (slot.line == kEmpty) return -1;
    if (slot.hash == hash && LinePath(lines_.Text(slot.line - 1)) == path) return static_cast<int>(slot.line - 1);
  }
}

// With 8 paths in 16 slots, 2 * 9 = 18 exceeds 16, so the table doubles to 32.
void LinePathIndex::ReserveForAppend() {
  // Keep the table at most half full.
  if (!stale_ && 2 * (used_ + 1) > slots_.size()) Grow(2 * (used_ + 1));
}

void LinePathIndex::NoteAppended(int index) {
  // The next Find rebuilds from the store, which already holds this line.
  if (stale_) return;
  const std::string_view line = lines_.Text(static_cast<std::size_t>(index));
  if (IsCommentLine(line)) return;
  ReserveForAppend();
  Insert(static_cast<std::uint32_t>(index), HashOf(LinePath(line)));
}

void LinePathIndex::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
  stale_ = false;
}

void LinePathIndex::Rebuild() {
  Clear();
  Grow(2 * lines_.Size() + 2);
  // Ascending order matters: Insert keeps the first line it meets for a path.
  for (std::size_t i = 0; i < lines_.Size(); ++i) {
    const std::string_view line = lines_.Text(i);
    if (!IsCommentLine(line)) Insert(static_cast<std::uint32_t>(i), HashOf(LinePath(line)));
  }
}

void LinePathIndex::Grow(std::size_t minimumSlots) {
  std::size_t size = 16;
  while (size < minimumSlots) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = size - 1;
  // Entries hold distinct paths, so the stored hashes suffice and no line text is read.
  for (const Slot& slot : old) {
    if (slot.line == kEmpty) continue;
    std::size_t j = slot.hash & mask;
    while (slots_[j].line != kEmpty) j = (j + 1) & mask;
    slots_[j] = slot;
  }
}

void LinePathIndex::Insert(std::uint32_t lineIndex, std::uint32_t hash) {
  const std::string_view path = LinePath(lines_.Text(lineIndex));
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.line == kEmpty) {
      slot = Slot{lineIndex + 1, hash};
      ++used_;
      return;
    }
    if (slot.hash == hash && LinePath(lines_.Text(slot.line - 1)) == path) return;
  }
}

}  // namespace provendex
