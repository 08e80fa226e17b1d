#include "provendex/list_comparison.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "provendex/line_layout.h"
#include "provendex/text_hash.h"

namespace provendex {

namespace {

// The old list's entries by path: open addressing over one array that holds
// each entry's index beside its path's hash, so that a probe compares paths
// only when the hashes agree; far faster for a million lookups than the
// nodes of a std::unordered_map.
class PathTable {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  explicit PathTable(const std::vector<ListedFile>& files) : files_(files) {
    std::size_t capacity = 16;
    while (capacity < files.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::size_t hash = Hash(files[i].path);
      Slot& slot = slots_[SlotOf(files[i].path, hash)];
      // A path listed twice keeps its first entry (the loader gives none).
      if (slot.index == kNone) slot = {hash, i};
    }
  }

  // The index of the entry with `path`, or kNone.
  std::size_t Find(std::string_view path) const { return slots_[SlotOf(path, Hash(path))].index; }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t index = kNone;
  };

  static std::size_t Hash(std::string_view path) { return TextHash(path); }

  // The slot that holds `path`, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view path, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.index == kNone || (slot.hash == hash && files_[slot.index].path == path)) return at;
    }
  }

  const std::vector<ListedFile>& files_;
  std::vector<Slot> slots_;
};

}  // namespace

ListDifference CompareLists(const std::vector<ListedFile>& oldList, const std::vector<ListedFile>& newList) {
  ListDifference difference;
  // One table, of the old paths; each new path is looked up once.
  const PathTable oldByPath(oldList);
  constexpr std::size_t kNone = PathTable::kNone;
  std::vector<std::size_t> newIndexOfOld(oldList.size(), kNone);
  std::vector<bool> newHasOld(newList.size(), false);
  for (std::size_t j = 0; j < newList.size(); ++j) {
    const std::size_t i = oldByPath.Find(newList[j].path);
    if (i == kNone) continue;
    newIndexOfOld[i] = j;
    newHasOld[j] = true;
  }

  // The paths gone, by digest, in the old list's order, each taken once.
  struct Waiting {
    std::vector<std::size_t> oldIndexes;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Waiting> goneByDigest;
  for (std::size_t i = 0; i < oldList.size(); ++i) {
    const ListedFile& entry = oldList[i];
    const std::size_t j = newIndexOfOld[i];
    if (j == kNone) {
      if (!IsErrorDigest(entry.digest)) goneByDigest[entry.digest].oldIndexes.push_back(i);
    } else if (newList[j].digest == entry.digest) {
      ++difference.unchangedCount;
    } else {
      difference.changed.push_back(entry.path);
    }
  }

  std::vector<bool> oldMoved(oldList.size(), false);
  for (std::size_t j = 0; j < newList.size(); ++j) {
    if (newHasOld[j]) continue;
    const ListedFile& entry = newList[j];
    const auto waiting = goneByDigest.find(entry.digest);
    if (waiting != goneByDigest.end() && waiting->second.next < waiting->second.oldIndexes.size()) {
      const std::size_t from = waiting->second.oldIndexes[waiting->second.next++];
      oldMoved[from] = true;
      difference.moved.push_back({oldList[from].path, entry.path});
    } else {
      difference.added.push_back(entry.path);
    }
  }
  for (std::size_t i = 0; i < oldList.size(); ++i) {
    if (newIndexOfOld[i] == kNone && !oldMoved[i]) difference.removed.push_back(oldList[i].path);
  }
  return difference;
}

}  // namespace provendex
