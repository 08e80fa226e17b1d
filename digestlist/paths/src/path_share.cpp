/*
 * Hashes an entry's name to choose its share, and parses the "K/N" that names a share, refusing a
 * zero, an overflow or trailing text.
 */
#include "provendex/path_share.h"

#include <charconv>
#include <limits>

namespace provendex {

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, giving other
    // hashes and so other shares there.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

namespace {

// A whole decimal number of 1 or more; from_chars alone would take a sign.
std::optional<std::uint32_t> PositiveNumber(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PathShare> ParsePathShare(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto part = PositiveNumber(text.substr(0, slash));
  // For "1/2/3" this sees "2/3", whose number stops at the slash, so it is refused.
  const auto count = PositiveNumber(text.substr(slash + 1));
  if (!part || !count || *part > *count) return std::nullopt;
  return PathShare{*part, *count};
}

}  // namespace provendex
