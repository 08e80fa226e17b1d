// Telling damage from an edit: a file whose content no longer matches its
// recorded digest, but whose modification time is not later than the moment
// the digest was recorded, changed without anyone modifying it (bit rot, a
// bad copy, a restore of wrong content, a time put back).
#pragma once

#include <ctime>
#include <string>

namespace provendex {

// A modification time counts as earlier than the recorded moment only when
// it is at least this many seconds earlier: the moment is kept to the
// second, some file systems keep modification times in steps of two
// seconds, and a file edited in the seconds around its recording (a script
// that records and then edits) is taken as edited, not damaged.
inline constexpr std::time_t kModificationTimeMargin = 2;

// Whether the file at `path` was last modified before `recordedAt` (UTC
// seconds), by the margin at least. False when it cannot be looked at.
bool NotModifiedSince(const std::string& path, std::time_t recordedAt);

}  // namespace provendex
