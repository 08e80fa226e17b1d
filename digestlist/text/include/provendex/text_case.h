// Lower-casing of the byte strings that paths, mode words and extensions are,
// and the case folding by which comment lines are told apart.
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

// The text with every character lower-cased in the current LC_CTYPE locale,
// multi-byte characters included ("Ä" and "ä" under UTF-8). A byte that
// starts no valid character there stays as it is. Two texts are equal without
// regard to letter case exactly when their folded forms are equal.
std::string FoldedCase(std::string_view text);

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return FoldedCase(a) == FoldedCase(b);
}

}  // namespace provendex
