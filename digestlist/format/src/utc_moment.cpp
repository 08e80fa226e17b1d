/*
 * Writes a moment as UTC text and reads such text back, checking its shape before any digit is
 * converted.
 */
#include "provendex/utc_moment.h"

#include <cstdio>

namespace provendex {

std::string UtcMomentText(std::time_t when) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::optional<std::time_t> UtcMomentOf(std::string_view text) {
  if (text.size() != kUtcMomentLength) return std::nullopt;
  // Every place a digit but the separators of "YYYY-MM-DDTHH:MM:SSZ".
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  for (std::size_t at = 0; at < kUtcMomentLength; ++at) {
    const bool digit = text[at] >= '0' && text[at] <= '9';
    if (kShape[at] == 'd' ? !digit : text[at] != kShape[at]) return std::nullopt;
  }
  const auto number = [text](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  std::tm utc{};
  utc.tm_year = number(0, 4) - 1900;
  utc.tm_mon = number(5, 2) - 1;
  utc.tm_mday = number(8, 2);
  utc.tm_hour = number(11, 2);
  utc.tm_min = number(14, 2);
  utc.tm_sec = number(17, 2);
  // Second 60 passes, and timegm carries it on: 12:00:60 becomes 12:01:00, while 23:59:60 lands on
  // the next day and is refused below.
  if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
      utc.tm_sec > 60) {
    return std::nullopt;
  }
  const std::time_t when = ::timegm(&utc);
  std::tm back{};
  // timegm normalises `utc` in place, so the day is read from the text again: 2023-02-30 turns
  // into March 2, and 2 against 30 refuses it.
  if (::gmtime_r(&when, &back) == nullptr || back.tm_mday != number(8, 2)) return std::nullopt;
  return when;
}

}  // namespace provendex
