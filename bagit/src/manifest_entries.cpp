/*
 * Fills and orders the compact store of one manifest. Add appends to the block and the index, and
 * SortAndDropRepeats then reorders only the index, so the bytes of a dropped line stay in the
 * block.
 */
#include "manifest_entries.h"

#include <algorithm>

namespace provendex {

// The digest must be exactly digestSize_ bytes long, for its length is not stored. A 6-byte path
// with a 32-byte digest puts the next entry at offset 38.
void ManifestEntries::Add(std::string_view path, std::string_view digestBytes, std::uint32_t line) {
  entries_.push_back({arena_.size(), static_cast<std::uint32_t>(path.size()), line});
  arena_.append(path);
  arena_.append(digestBytes);
}

void ManifestEntries::SortAndDropRepeats(
    const std::function<void(std::string_view, std::uint32_t, bool)>& repeated) {
  const auto pathOf = [this](const Entry& e) { return std::string_view(arena_.data() + e.offset, e.pathLength); };
  // The sort must be stable: equal paths stay in the order they were added, so the line kept is
  // the first.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [&pathOf](const Entry& a, const Entry& b) { return pathOf(a) < pathOf(b); });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (kept > 0 && pathOf(entries_[kept - 1]) == pathOf(entries_[i])) {
      const Entry& first = entries_[kept - 1];
      const Entry& again = entries_[i];
      const bool sameDigest = std::string_view(arena_.data() + first.offset + first.pathLength, digestSize_) ==
                              std::string_view(arena_.data() + again.offset + again.pathLength, digestSize_);
      repeated(pathOf(again), again.line, sameDigest);
      continue;
    }
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
  entries_.shrink_to_fit();
}

}  // namespace provendex
