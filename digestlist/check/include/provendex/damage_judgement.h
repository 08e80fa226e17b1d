// Telling damage from an edit: a file whose content no longer matches its
// recorded digest, but whose modification time is not later than the moment
// the digest was recorded, changed without anyone modifying it (bit rot, a
// bad copy, a restore of wrong content, a time put back).
#pragma once

#include <ctime>
#include <string>

namespace provendex {

// Seconds a modification time may stand after the recorded moment and still
// count as not later: the moment is kept to the second, and some file
// systems keep modification times in steps of two seconds.
inline constexpr std::time_t kModificationTimeMargin = 2;

// Whether the file at `path` was last modified no later than `recordedAt`
// (UTC seconds), within the margin. False when it cannot be looked at.
bool NotModifiedSince(const std::string& path, std::time_t recordedAt);

}  // namespace provendex
