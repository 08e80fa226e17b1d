// Finds the first digest line with a given path without scanning the list:
// an open-addressing table from a path to the lowest index of a digest line
// that holds it. It gives exactly what a scan from line 0 would give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_store.h"

namespace provendex {

class LinePathIndex {
 public:
  // The lines are owned by the document; the index only holds their numbers.
  explicit LinePathIndex(const LineStore& lines) : lines_(lines) {}

  // -1 when no digest line has `path`.
  int Find(std::string_view path);
  // Call before appending line `index`: makes room, so the append that
  // follows cannot fail half-way.
  void ReserveForAppend();
  // Line `index` was appended at the end.
  void NoteAppended(int index);
  // Lines were removed, or a line's path changed: rebuilt on the next Find.
  void Invalidate() { stale_ = true; }
  void Clear();

 private:
  static constexpr std::uint32_t kEmpty = 0;

  void Rebuild();
  void Grow(std::size_t minimumSlots);
  // Inserts unless the path is already there (a lower index wins).
  void Insert(std::uint32_t lineIndex, std::uint32_t hash);
  static std::uint32_t HashOf(std::string_view path);

  // Line index + 1 (0 = empty), with the path's hash beside it in the same
  // cache line, so most mismatches never touch the line text.
  struct Slot {
    std::uint32_t line = kEmpty;
    std::uint32_t hash = 0;
  };

  const LineStore& lines_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  bool stale_ = false;
};

}  // namespace provendex
