// Hexadecimal digits packed two to a byte, for digests held in memory by
// the thousand: half the room, and the letter case of the digits kept so
// that the text made back is the text given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace provendex {

enum class HexCase : unsigned char { Lower, Upper, NotHex };

// How `digits` can be packed: Lower when they are 0-9 and a-f only (digits
// alone count as lower), Upper when 0-9 and A-F, NotHex otherwise or when
// their count is odd.
HexCase HexCaseOf(std::string_view digits);
// Appends `digits`, of the case HexCaseOf gave (not NotHex), packed: half
// as many bytes.
void AppendPackedHex(std::string_view digits, HexCase letterCase, std::string& out);
// Appends the `count` digits packed at `packed`, in the case given.
void AppendUnpackedHex(const char* packed, std::size_t count, HexCase letterCase, std::string& out);

}  // namespace provendex
