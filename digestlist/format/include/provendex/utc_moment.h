// A moment as check records, "# Recorded" lines and reports write it:
// "2026-12-15T06:29:08Z", UTC to the second.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace provendex {

inline constexpr std::size_t kUtcMomentLength = 20;

std::string UtcMomentText(std::time_t when);
// The moment `text` names when it is exactly such a text; none for any other
// text, or for a date that does not exist (30 February).
std::optional<std::time_t> UtcMomentOf(std::string_view text);

}  // namespace provendex
