// One of N disjoint shares of a list's entries, so that many machines can
// each check a share. An entry's share follows from the bytes of its name as
// the list records it (relative to the list), by a hash fixed across
// machines, builds and runs: the shares do not depend on the order of the
// lines or on where the collection is mounted, and every entry is in
// exactly one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace provendex {

// FNV-1a, 64 bits, of the bytes: fixed by its definition, not by a library.
std::uint64_t Fnv1a64(std::string_view bytes);

struct PathShare {
  std::uint32_t part = 1;   // 1 to count
  std::uint32_t count = 1;  // how many shares the entries are divided into

  // Whether the entry of that recorded name is in this share.
  bool Takes(std::string_view recordedName) const { return Fnv1a64(recordedName) % count == part - 1; }
};

// "K/N" with 1 <= K <= N (decimal, no sign, no spaces); nothing otherwise.
std::optional<PathShare> ParsePathShare(std::string_view text);

}  // namespace provendex
