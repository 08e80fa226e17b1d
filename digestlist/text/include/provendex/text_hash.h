// A fast 64-bit hash of a text, for the core's own tables of paths and
// lines, which never leave the process. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace provendex {

// Eight bytes at a time: each word is mixed in by a step that, for a given
// word, is one-to-one on the running value, so two texts of one length that
// differ in a single word never share a hash; a final avalanche makes every
// bit of the result, the low ones that pick a table slot included, depend
// on every byte. Paths of 50 to 100 bytes take a dozen steps.
inline std::uint64_t TextHash(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  const auto step = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 29);
  };
  const char* bytes = text.data();
  std::size_t left = text.size();
  std::uint64_t hash = (text.size() + 1) * kMultiplier;
  for (; left >= 8; bytes += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = step(hash, word);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, left);
    hash = step(hash, word);
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53u;
  return hash ^ (hash >> 33);
}

}  // namespace provendex
