/*
 * Maps line keys to line numbers by linear probing. Slots hold no text, so a matching hash is
 * confirmed by reading the line back from the store. Appended lines enter one at a time through
 * NoteAppended, while a stale table waits for the next Find, which builds it anew. Probe loops end
 * only at a match or an empty slot, so room is made before each Insert.
 */
#include "line_index.h"

#include "provendex/digest_document.h"
#include "provendex/text_case.h"
#include "provendex/text_hash.h"

namespace provendex {

bool PathKeying::Indexes(std::string_view line) { return !IsCommentLine(line); }
PathKeying::Key PathKeying::KeyOf(std::string_view line) { return LinePath(line); }

bool CommentKeying::Indexes(std::string_view line) { return IsCommentLine(line); }
CommentKeying::Key CommentKeying::KeyOf(std::string_view line) { return FoldedCase(line); }

template <typename Keying>
std::uint32_t LineIndex<Keying>::HashOf(std::string_view key) {
  const std::uint64_t h = TextHash(key);
  // Folds the upper half into the lower, so the slot, taken from the low bits, depends on both.
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

template <typename Keying>
int LineIndex<Keying>::Find(std::string_view key) {
  if (stale_) Rebuild();
  if (slots_.empty()) return -1;
  const std::uint32_t hash = HashOf(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.line == kEmpty) return -1;
    if (slot.hash == hash && LineHasKey(slot.line - 1, key)) return static_cast<int>(slot.line - 1);
  }
}

// With 16 slots the eighth key still fits (2 * 8 = 16); before the ninth, 18 > 16 doubles the
// table to 32.
template <typename Keying>
void LineIndex<Keying>::ReserveForAppend() {
  // Keep the table at most half full.
  if (!stale_ && 2 * (used_ + 1) > slots_.size()) Grow(2 * (used_ + 1));
}

template <typename Keying>
void LineIndex<Keying>::NoteAppended(int index, std::string_view line) {
  if (stale_) return;
  if (!Keying::Indexes(line)) return;
  ReserveForAppend();
  Insert(static_cast<std::uint32_t>(index), Keying::KeyOf(line));
}

template <typename Keying>
void LineIndex<Keying>::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
  stale_ = false;
}

template <typename Keying>
void LineIndex<Keying>::Rebuild() {
  Clear();
  Grow(2 * lines_.Size() + 2);
  // Ascending order makes the first of several equal keys win, since Insert leaves an existing
  // entry alone.
  for (std::size_t i = 0; i < lines_.Size(); ++i) {
    const std::string_view line = lines_.Text(i, insertedLine_);
    if (Keying::Indexes(line)) Insert(static_cast<std::uint32_t>(i), Keying::KeyOf(line));
  }
}

template <typename Keying>
void LineIndex<Keying>::Grow(std::size_t minimumSlots) {
  std::size_t size = 16;
  while (size < minimumSlots) size *= 2;
  if (size <= slots_.size()) return;
  // Allocated before the swap, so a failed allocation leaves the table as it was.
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = size - 1;
  for (const Slot& slot : old) {
    if (slot.line == kEmpty) continue;
    // The stored hash suffices and the keys are already distinct, so no line is read.
    std::size_t j = slot.hash & mask;
    while (slots_[j].line != kEmpty) j = (j + 1) & mask;
    slots_[j] = slot;
  }
}

template <typename Keying>
void LineIndex<Keying>::Insert(std::uint32_t lineIndex, std::string_view key) {
  const std::uint32_t hash = HashOf(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.line == kEmpty) {
      slot = Slot{lineIndex + 1, hash};
      ++used_;
      return;
    }
    if (slot.hash == hash && LineHasKey(slot.line - 1, key)) return;
  }
}

template class LineIndex<PathKeying>;
template class LineIndex<CommentKeying>;

}  // namespace provendex
