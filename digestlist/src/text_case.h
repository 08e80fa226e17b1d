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

// Whether two texts are equal when each byte is lower-cased as above.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace provendex
