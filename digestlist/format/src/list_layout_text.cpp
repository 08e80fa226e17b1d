/*
 * Looks up digest kinds in one table and converts the hexadecimal and escaped parts of list lines.
 * Readers measure the digits with HexRunLength, find the kind from that length, and check a name
 * with HasOnlyKnownEscapes before Unescaped turns it back. Writers ask NeedsEscaping first, then
 * use AppendEscaped.
 */
#include "list_layout_text.h"

#include <array>

namespace provendex::list_layout_text {

const DigestInfo& InfoOf(DigestKind kind) {
  for (const DigestInfo& info : kDigests) {
    if (info.kind == kind) return info;
  }
  // A kind absent from the table gets the first entry, so the reference is always valid.
  return kDigests[0];
}

const DigestInfo* InfoOfHexLength(std::size_t length) {
  for (const DigestInfo& info : kDigests) {
    if (info.hexLength == length) return &info;
  }
  return nullptr;
}

namespace {

// One look-up per byte: the digits start every line of a long GNU list.
constexpr std::array<bool, 256> kHexDigits = [] {
  std::array<bool, 256> digits{};
  for (int c = 0; c < 256; ++c) digits[static_cast<std::size_t>(c)] = IsHexDigit(static_cast<char>(c));
  return digits;
}();

}  // namespace

std::size_t HexRunLength(std::string_view text) {
  // Bytes from 0x80 up would be negative indexes where char is signed.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t length = 0;
  while (length < text.size() && kHexDigits[bytes[length]]) ++length;
  return length;
}

// Empty text passes, so callers must check the length as well.
bool IsAllHex(std::string_view text) { return HexRunLength(text) == text.size(); }

void AppendLowerHex(std::string& out, std::string_view hex) {
  // Every hexadecimal digit in lower case, the decimal ones included, has
  // the bit 0x20 set, and no upper-case one has.
  const std::size_t at = out.size();
  // May move the storage, so hex must not view into out.
  out.resize(at + hex.size());
  // 'A' (0x41) becomes 'a' (0x61), while '7' (0x37) stays. Other characters could be altered, so
  // hex must be checked beforehand.
  for (std::size_t i = 0; i < hex.size(); ++i) out[at + i] = static_cast<char>(hex[i] | 0x20);
}

bool NeedsEscaping(std::string_view name) {
  return name.find_first_of("\\\n\r") != std::string_view::npos;
}

bool HasOnlyKnownEscapes(std::string_view escapedName) {
  for (std::size_t i = 0; i < escapedName.size(); ++i) {
    if (escapedName[i] != '\\') continue;
    if (i + 1 == escapedName.size()) return false;
    // Steps over the escaped character, so the second backslash of a pair does not begin another
    // escape.
    const char escape = escapedName[++i];
    if (escape != '\\' && escape != 'n' && escape != 'r') return false;
  }
  return true;
}

std::string Unescaped(std::string_view escapedName) {
  std::string name;
  name.reserve(escapedName.size());
  for (std::size_t i = 0; i < escapedName.size(); ++i) {
    char c = escapedName[i];
    // A lone backslash at the end is kept as it is.
    if (c == '\\' && i + 1 < escapedName.size()) {
      const char escape = escapedName[++i];
      c = escape == 'n' ? '\n' : escape == 'r' ? '\r' : escape;
    }
    name.push_back(c);
  }
  return name;
}

void AppendEscaped(std::string& out, std::string_view name) {
  for (char c : name) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace provendex::list_layout_text
