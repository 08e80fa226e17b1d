// Finds the first line with a given key without scanning the list: an
// open-addressing table from a key to the lowest index of a line that holds
// it. It gives exactly what a scan from line 0 would give. Two keyings use
// it: the path of a digest line, and the case-folded text of a comment line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "line_store.h"

namespace provendex {

// Digest lines by their path, compared exactly.
struct PathKeying {
  using Key = std::string_view;
  static bool Indexes(std::string_view line);
  static Key KeyOf(std::string_view line);
};

// Comment lines by their text without regard to letter case.
struct CommentKeying {
  using Key = std::string;
  static bool Indexes(std::string_view line);
  static Key KeyOf(std::string_view line);
};

template <typename Keying>
class LineIndex {
 public:
  using Key = typename Keying::Key;

  // The lines are owned by the document; the index only holds their numbers.
  explicit LineIndex(const LineStore& lines) : lines_(lines) {}

  // -1 when no indexed line has `key` (a key as KeyOf gives it).
  int Find(std::string_view key);
  // Call before appending a line: makes room, so the append that follows
  // cannot fail half-way.
  void ReserveForAppend();
  // Line `index`, of the text `line`, was appended at the end.
  void NoteAppended(int index, std::string_view line);
  // Lines were removed, or a line's key changed: rebuilt on the next Find.
  void Invalidate() { stale_ = true; }
  void Clear();

 private:
  static constexpr std::uint32_t kEmpty = 0;

  void Rebuild();
  void Grow(std::size_t minimumSlots);
  // Inserts unless the key is already there (a lower index wins).
  void Insert(std::uint32_t lineIndex, std::string_view key);
  // Made in storage of the index's own, so that a key taken from a line
  // the document handed out, or from the line being inserted, stays valid.
  bool LineHasKey(std::uint32_t lineIndex, std::string_view key) const {
    return Keying::KeyOf(lines_.Text(lineIndex, comparedLine_)) == key;
  }
  static std::uint32_t HashOf(std::string_view key);

  // Line index + 1 (0 = empty), with the key's hash beside it in the same
  // cache line, so most mismatches never touch the line text.
  struct Slot {
    std::uint32_t line = kEmpty;
    std::uint32_t hash = 0;
  };

  const LineStore& lines_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  bool stale_ = false;
  std::string insertedLine_;          // the line whose key is being inserted
  mutable std::string comparedLine_;  // the line a key is compared with
};

using LinePathIndex = LineIndex<PathKeying>;
using CommentIndex = LineIndex<CommentKeying>;

}  // namespace provendex
