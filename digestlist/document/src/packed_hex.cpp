#include "packed_hex.h"

namespace provendex {
namespace {

int DigitValue(char c, char tenth) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= tenth && c < tenth + 6) return c - tenth + 10;
  return -1;
}

bool AllDigits(std::string_view digits, char tenth) {
  for (const char c : digits) {
    if (DigitValue(c, tenth) < 0) return false;
  }
  return true;
}

}  // namespace

HexCase HexCaseOf(std::string_view digits) {
  if (digits.size() % 2 != 0) return HexCase::NotHex;
  if (AllDigits(digits, 'a')) return HexCase::Lower;
  if (AllDigits(digits, 'A')) return HexCase::Upper;
  return HexCase::NotHex;
}

void AppendPackedHex(std::string_view digits, HexCase letterCase, std::string& out) {
  const char tenth = letterCase == HexCase::Upper ? 'A' : 'a';
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<char>(DigitValue(digits[i], tenth) << 4 | DigitValue(digits[i + 1], tenth)));
  }
}

void AppendUnpackedHex(const char* packed, std::size_t count, HexCase letterCase, std::string& out) {
  const char* digits = letterCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const std::size_t start = out.size();
  out.resize(start + count);
  char* text = out.data() + start;
  for (std::size_t i = 0; i < count / 2; ++i) {
    const auto byte = static_cast<unsigned char>(packed[i]);
    text[2 * i] = digits[byte >> 4];
    text[2 * i + 1] = digits[byte & 0xF];
  }
}

}  // namespace provendex
