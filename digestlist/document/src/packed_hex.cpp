#include "packed_hex.h"

#include <array>
#include <cstring>

namespace provendex {
namespace {

// Per byte: its value as a digit in the low four bits, and whether it is a
// digit of the lower and of the upper case (0-9 are both). Tables, as every
// line of a list of a million is packed and made back.
constexpr unsigned char kLowerDigit = 0x10;
constexpr unsigned char kUpperDigit = 0x20;

struct DigitTables {
  std::array<unsigned char, 256> digit{};
  std::array<std::array<char, 2>, 256> lower{};
  std::array<std::array<char, 2>, 256> upper{};
};

constexpr DigitTables MakeDigitTables() {
  DigitTables t;
  for (int c = '0'; c <= '9'; ++c) t.digit[c] = static_cast<unsigned char>((c - '0') | kLowerDigit | kUpperDigit);
  for (int c = 0; c < 6; ++c) {
    t.digit['a' + c] = static_cast<unsigned char>((10 + c) | kLowerDigit);
    t.digit['A' + c] = static_cast<unsigned char>((10 + c) | kUpperDigit);
  }
  constexpr char kLower[] = "0123456789abcdef";
  constexpr char kUpper[] = "0123456789ABCDEF";
  for (int byte = 0; byte < 256; ++byte) {
    t.lower[byte] = {kLower[byte >> 4], kLower[byte & 0xF]};
    t.upper[byte] = {kUpper[byte >> 4], kUpper[byte & 0xF]};
  }
  return t;
}

constexpr DigitTables kDigits = MakeDigitTables();

}  // namespace

HexCase PackHex(std::string_view digits, char* packed) {
  if (digits.size() % 2 != 0) return HexCase::NotHex;
  unsigned cases = kLowerDigit | kUpperDigit;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const unsigned high = kDigits.digit[static_cast<unsigned char>(digits[i])];
    const unsigned low = kDigits.digit[static_cast<unsigned char>(digits[i + 1])];
    cases &= high & low;
    packed[i / 2] = static_cast<char>(high << 4 | (low & 0xF));
  }
  if (cases & kLowerDigit) return HexCase::Lower;
  if (cases & kUpperDigit) return HexCase::Upper;
  return HexCase::NotHex;
}

void UnpackHex(const char* packed, std::size_t count, HexCase letterCase, char* text) {
  const auto& pairs = letterCase == HexCase::Upper ? kDigits.upper : kDigits.lower;
  for (std::size_t i = 0; i < count / 2; ++i) {
    std::memcpy(text + 2 * i, pairs[static_cast<unsigned char>(packed[i])].data(), 2);
  }
}

}  // namespace provendex
