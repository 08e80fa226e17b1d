// The timestamp text of a digest line: always 17 characters.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace provendex {

// The fields of the timestamp, in the order and with the separators of the
// user's LC_TIME locale: two-digit day, month and year, then a 24-hour time.
struct TimestampFormat {
  enum class Field { Day, Month, Year };
  Field order[3] = {Field::Month, Field::Day, Field::Year};
  char dateSeparator = '/';
  char timeSeparator = ':';

  // From strftime patterns as nl_langinfo(D_FMT) and T_FMT give them,
  // e.g. "%d.%m.%Y" and "%H:%M:%S".
  static TimestampFormat FromPatterns(const std::string& datePattern, const std::string& timePattern);
  // From the LC_TIME locale of the environment.
  static TimestampFormat FromEnvironment();

  // "12/15/26 01:52:44" for the C locale; always 17 characters.
  std::string Format(const std::tm& localTime) const;
  // The one moment (UTC seconds) that `text`, written by Format under this
  // format, names on the local clock (the TZ of the environment). None when
  // the text is not of this format, names a time the clock skips, or names
  // a time the clock shows twice (the hour repeated when summer time ends):
  // then no one can say which moment was meant. Years "70" to "99" are
  // 1970 to 1999, the others 2000 to 2069.
  std::optional<std::time_t> MomentOf(std::string_view text) const;
};

inline constexpr std::size_t kTimestampTextLength = 17;

// Whether `text` is shaped like a timestamp text Format writes under any
// locale: "DD?DD?DD DD?DD?DD", two digits in each field, one separator
// character (printable ASCII, no digit) repeated within the date and within
// the time. A list written under one locale reads under every other.
bool HasTimestampShape(std::string_view text);

// The local time now; tests put a fixed moment in its place.
using LocalClock = std::function<std::tm()>;
std::tm SystemLocalTime();

}  // namespace provendex
