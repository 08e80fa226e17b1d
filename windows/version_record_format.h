// The byte layout of the version record that the program carries inside its
// own executable file, and a compile-time builder for it.
//
//   offset  size  content
//   0       16    magic: 0x89 "PDXVERSIONINFO" 0x1A
//   16      4     body length in bytes, unsigned, little-endian
//   20      4     FNV-1a (32 bit) of the body, little-endian
//   24      n     body
//
//   body   := "StringFileInfo" NUL table* NUL     (an empty language key ends the tables)
//   table  := language NUL entry* NUL             (an empty entry ends the table)
//   entry  := key "=" value NUL                   (key not empty; value may be empty)
//
// Language keys follow the usual string-table naming: "080904E4" is English
// (United Kingdom) in code page 1252, "040904E4" English (United States).
//
// The magic is kept here only XOR-masked, and code that runs unmasks it with a
// mask it reads at run time, so that no second plain copy of it lands in the
// executable (a compiler would otherwise fold the unmasked bytes into a
// constant). A match is in any case accepted only when the length fits and
// the checksum of the body agrees.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace provendex::version_record {

inline constexpr std::size_t kMagicSize = 16;
inline constexpr std::size_t kHeaderSize = kMagicSize + 4 + 4;
// A larger length field cannot belong to a record: it keeps the reader's
// memory bounded whatever bytes the file holds.
inline constexpr std::size_t kMaxBodySize = 4096;
inline constexpr std::string_view kBodyLead{"StringFileInfo\0", 15};

inline constexpr unsigned char kMagicMask = 0xA5;
inline constexpr std::array<unsigned char, kMagicSize> kMaskedMagic = [] {
  constexpr unsigned char plain[kMagicSize] = {0x89, 'P', 'D', 'X', 'V', 'E', 'R', 'S',
                                               'I',  'O', 'N', 'I', 'N', 'F', 'O', 0x1A};
  std::array<unsigned char, kMagicSize> masked{};
  for (std::size_t i = 0; i < kMagicSize; ++i) masked[i] = plain[i] ^ kMagicMask;
  return masked;
}();

// The mask, read in a way the compiler cannot see through.
inline unsigned char RunTimeMagicMask() {
  volatile unsigned char mask = kMagicMask;
  return mask;
}

constexpr std::uint32_t Fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// Writes the header for `body` into out[0 .. kHeaderSize).
constexpr void WriteHeader(std::string_view body, char* out) {
  // Not `const`: a const variable's initializer would itself count as
  // constant-evaluated and bring the plain magic back as a constant.
  unsigned char mask = kMagicMask;
  if (!std::is_constant_evaluated()) mask = RunTimeMagicMask();
  for (std::size_t i = 0; i < kMagicSize; ++i) out[i] = static_cast<char>(kMaskedMagic[i] ^ mask);
  const auto length = static_cast<std::uint32_t>(body.size());
  const std::uint32_t checksum = Fnv1a(body);
  for (std::size_t i = 0; i < 4; ++i) {
    out[kMagicSize + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    out[kMagicSize + 4 + i] = static_cast<char>((checksum >> (8 * i)) & 0xFF);
  }
}

// The whole record for a body given as a string literal (its final NUL is not
// part of the body), built at compile time.
template <std::size_t N>
consteval std::array<char, kHeaderSize + N - 1> MakeRecord(const char (&body)[N]) {
  static_assert(N - 1 <= kMaxBodySize, "version record body too large");
  std::array<char, kHeaderSize + N - 1> record{};
  const std::string_view bodyView(body, N - 1);
  WriteHeader(bodyView, record.data());
  for (std::size_t i = 0; i < N - 1; ++i) record[kHeaderSize + i] = body[i];
  return record;
}

}  // namespace provendex::version_record
