// Lower-casing of the byte strings that paths, mode words and extensions are.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace provendex {

// Each byte through tolower of the C library's current locale, so a byte that
// the locale does not know as a letter (every byte of a UTF-8 sequence) stays.
inline std::string LowerCased(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return lower;
}

}  // namespace provendex
