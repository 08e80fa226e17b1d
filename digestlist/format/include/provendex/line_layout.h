// The program's own line layout: where each field of a digest line stands,
// the markers, the error text, and the fields taken by position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace provendex {

// The line layout (1-based columns): digest 1-32, blank, change marker 34,
// blank, timestamp 36-52, " : ", path from 56 on.
inline constexpr std::size_t kDigestTextWidth = 32;
inline constexpr std::size_t kMarkerColumn = 34;
inline constexpr std::size_t kTimestampColumn = 36;
inline constexpr std::size_t kPathColumn = 56;
inline constexpr char kCommentMark = '#';
inline constexpr char kChangedMarker = '*';
inline constexpr char kUnchangedMarker = ':';
// Stands in the digest columns when a file cannot be read; 32 characters.
inline constexpr std::string_view kErrorText = "  **** Error opening file ****  ";
// The longest line a list file holds, in characters: room for a path of any
// length the system can name. Lines up to it are read whole; a save leaves
// out a line that would be longer, and says so.
inline constexpr std::size_t kLongestListLine = 65536;

// A list of another digest kind is held in memory in the same layout with a
// wider digest field (64 digits for SHA-256, 128 for SHA-512), every other
// column moved right by as much; the error text is then followed by blanks
// to the field's width. Such lines are never written to a file in this
// layout. A line tells its own width: the digest field is followed by a
// blank, a marker and a blank.
// The widths a digest field can have: the hexadecimal digits of each kind,
// tried in this order.
inline constexpr std::size_t kDigestFieldWidths[] = {kDigestTextWidth, 40, 56, 64, 96, 128};
std::size_t LineDigestWidth(std::string_view line);
// The 0-based index of the change marker.
inline std::size_t LineMarkerIndex(std::string_view line) { return LineDigestWidth(line) + 1; }
// Whether a digest field holds the error text (blanks after it included).
bool IsErrorDigest(std::string_view digestField);
// The error text as a digest field of that width (at least 32).
std::string ErrorDigestText(std::size_t width);

// Fields of a line taken by position; never fails, a short line gives less.
std::string_view LineDigest(std::string_view line);
std::string_view LineTimestamp(std::string_view line);
std::string_view LinePath(std::string_view line);
bool IsCommentLine(std::string_view line);

}  // namespace provendex
