// Telling damage from an edit: a file whose content no longer matches its
// recorded digest, but whose modification time is not later than the moment
// the digest was recorded, changed without anyone modifying it (bit rot, a
// bad copy, a restore of wrong content, a time put back).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace provendex {

// A modification time counts as earlier than the recorded moment only when
// it is at least this many seconds earlier: the moment is kept to the
// second, some file systems keep modification times in steps of two
// seconds, and a file edited in the seconds around its recording (a script
// that records and then edits) is taken as edited, not damaged.
inline constexpr std::time_t kModificationTimeMargin = 2;

// What is known of a damaged file: the list records no size, so its size
// now is given beside the moments that made it damage.
struct DamageFacts {
  std::uint64_t size = 0;        // bytes, now
  std::time_t modified = 0;      // its modification time, UTC seconds
  std::time_t recordedAt = 0;    // when its digest was recorded, UTC seconds
};

// The file at `path` as it is, when it was last modified before
// `recordedAt` (UTC seconds), by the margin at least; none when it was
// modified later or cannot be looked at.
std::optional<DamageFacts> NotModifiedSince(const std::string& path, std::time_t recordedAt);

// The comment line `record` and `check --update` leave in a GNU or BSD
// list, which records no time per line: "# Recorded
// 2026-12-15T06:29:08Z by Provendex 1.0.0". `when` is a moment no later
// than the first digest of the run was taken (its start), so that a file
// edited after its digest was taken is always modified later than it.
std::string RecordedLine(std::time_t when, std::string_view version);
// The moment such a line names; none for any other line.
std::optional<std::time_t> RecordedLineMoment(std::string_view line);

}  // namespace provendex
