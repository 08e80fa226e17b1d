// Counts and numbers in the records the document keeps, written 7 bits to a
// byte, low bits first, the high bit set on every byte but the last: most
// take one byte.
#pragma once

#include <cstddef>

namespace provendex {

// The most bytes PutCount writes.
inline constexpr std::size_t kLongestCount = (sizeof(std::size_t) * 8 + 6) / 7;

inline void PutCount(char*& out, std::size_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<char>(0x80 | (value & 0x7F));
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
}

inline std::size_t GetCount(const char*& at) {
  std::size_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace provendex
