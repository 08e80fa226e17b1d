// Hexadecimal digits packed two to a byte, for digests held in memory by
// the million: half the room, and the letter case of the digits kept so
// that the text made back is the text given.
#pragma once

#include <cstddef>
#include <string_view>

namespace provendex {

enum class HexCase : unsigned char { Lower, Upper, NotHex };

// Writes `digits` packed at `packed` (half as many bytes) and tells how:
// Lower when they are 0-9 and a-f only (digits alone count as lower), Upper
// when 0-9 and A-F. NotHex otherwise, or when their count is odd: what was
// written at `packed` then means nothing.
HexCase PackHex(std::string_view digits, char* packed);
// Writes the `count` digits packed at `packed`, in the case given, at `text`.
void UnpackHex(const char* packed, std::size_t count, HexCase letterCase, char* text);

}  // namespace provendex
