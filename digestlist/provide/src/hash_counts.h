// A multiset of 64-bit hashes: how many times each stands in a queue. Open
// addressing with linear probing and backward-shift removal, so adding and
// removing cost no allocation once the table has grown, and removals leave
// no tombstones behind. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace provendex {

class HashCounts {
 public:
  void Add(std::uint64_t hash) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Slot& slot = slots_[SlotOf(hash)];
    if (slot.count == 0) {
      slot.hash = hash;
      ++used_;
    }
    ++slot.count;
  }

  bool Contains(std::uint64_t hash) const { return !slots_.empty() && slots_[SlotOf(hash)].count > 0; }

  // Takes one count of `hash` away; nothing when it has none.
  void Remove(std::uint64_t hash) {
    if (slots_.empty()) return;
    std::size_t hole = SlotOf(hash);
    if (slots_[hole].count == 0 || --slots_[hole].count > 0) return;
    --used_;
    // Backward shift: every entry after the hole that would be found no
    // longer moves into it, so each probe still ends at an empty slot.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (hole + 1) & mask; slots_[next].count > 0; next = (next + 1) & mask) {
      const std::size_t home = slots_[next].hash & mask;
      // `next` may move back to `hole` unless its home lies in (hole, next].
      const bool homeBetween = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
      if (homeBetween) continue;
      slots_[hole] = slots_[next];
      slots_[next].count = 0;
      hole = next;
    }
  }

  void Clear() {
    slots_.clear();
    used_ = 0;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t count = 0;  // 0: the slot is empty
  };

  // The slot that holds `hash`, or the empty slot where it would go.
  std::size_t SlotOf(std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].count > 0 && slots_[i].hash != hash) i = (i + 1) & mask;
    return i;
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    for (const Slot& slot : old) {
      if (slot.count > 0) slots_[SlotOf(slot.hash)] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t used_ = 0;
};

}  // namespace provendex
