// The list's lines, each kept as a record (line_record.h) packed into large
// blocks instead of one heap allocation per line: a loaded list of digest
// lines takes less memory than its file. A rewritten line gets new room
// unless its record fits in the old; the old room is reclaimed by compacting
// once the dead records outweigh the live ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "line_record.h"

namespace provendex {

class LineStore {
 public:
  std::size_t Size() const { return places_.size(); }
  // The text of a line. Made afresh for most lines, in storage of the
  // store's own: valid until the next call of this Text or change to the
  // store.
  std::string_view Text(std::size_t index) const { return Text(index, shown_); }
  // The same, made in `scratch` where it must be made: valid until `scratch`
  // or the store changes. For a reader that holds one line while it reads
  // another.
  std::string_view Text(std::size_t index, std::string& scratch) const {
    return DecodeLine(RecordAt(places_[index]), tables_, scratch);
  }

  // Takes `text` apart and makes room for it, so that the AppendPrepared
  // that follows cannot fail; throws std::bad_alloc when there is none.
  void PrepareAppend(std::string_view text);
  // Appends the line PrepareAppend was given last.
  void AppendPrepared();
  void Append(std::string_view text) {
    PrepareAppend(text);
    AppendPrepared();
  }
  // Throws std::bad_alloc, leaving the line as it was.
  void Replace(std::size_t index, std::string_view text);
  // Removes lines first..last (inclusive); the following lines move up.
  void Erase(std::size_t first, std::size_t last);
  // Keeps the lines for which keep(index) is true, in order.
  template <typename Keep>
  void RemoveUnless(Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < places_.size(); ++i) {
      if (keep(i)) {
        places_[kept++] = places_[i];
      } else {
        NoteDead(RecordSize(RecordAt(places_[i])));
      }
    }
    places_.resize(kept);
    CompactIfWorthIt();
  }
  void Clear();

 private:
  // A record's block in the high 32 bits, its offset in the block in the
  // low ones.
  using Place = std::uint64_t;
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  const char* RecordAt(Place place) const {
    return blocks_[place >> 32].get() + (place & 0xFFFFFFFFu);
  }
  char* RecordAt(Place place) { return blocks_[place >> 32].get() + (place & 0xFFFFFFFFu); }
  // Copies the prepared record to the end of the last block, which has
  // room for it.
  Place PlacePrepared();
  void EnsureRoom(std::size_t length);
  void NoteDead(std::size_t size) {
    deadBytes_ += size;
    liveBytes_ -= size;
  }
  void CompactIfWorthIt();

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> blockSizes_;
  std::size_t usedInLastBlock_ = 0;
  std::vector<Place> places_;  // of each line's record
  LineTables tables_;
  std::string prepared_;       // the record PrepareAppend or Replace made
  mutable std::string shown_;  // the text Text(index) made last
  std::size_t deadBytes_ = 0;
  std::size_t liveBytes_ = 0;
};

}  // namespace provendex
