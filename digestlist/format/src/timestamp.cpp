#include "provendex/timestamp.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace provendex {

namespace {

using Field = TimestampFormat::Field;

constexpr char kDefaultDateSeparator = '/';
constexpr char kDefaultTimeSeparator = ':';

// One conversion specifier of a strftime pattern, such as "%d", "%-m" or
// "%Oy": where it begins and ends, and its conversion character ('\0' for a
// lone "%" at the end of the pattern).
struct Specifier {
  std::size_t begin;
  std::size_t end;
  char conversion;
};

// The specifier that begins with the "%" at `begin`, skipping the GNU flags,
// a field width and the E or O modifier that locale patterns use.
Specifier ReadSpecifier(std::string_view pattern, std::size_t begin) {
  std::size_t at = begin + 1;
  while (at < pattern.size() && std::string_view("-_0^#").find(pattern[at]) != std::string_view::npos) ++at;
  while (at < pattern.size() && pattern[at] >= '0' && pattern[at] <= '9') ++at;
  if (at < pattern.size() && (pattern[at] == 'E' || pattern[at] == 'O')) ++at;
  if (at >= pattern.size()) return {begin, pattern.size(), '\0'};
  return {begin, at + 1, pattern[at]};
}

// The pattern with the composite date specifiers written out, so that their
// fields and separators count like any other.
std::string ExpandCompositeDates(std::string_view pattern) {
  std::string expanded;
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern[at] != '%') {
      expanded += pattern[at++];
      continue;
    }
    const Specifier specifier = ReadSpecifier(pattern, at);
    switch (specifier.conversion) {
      case 'D':
      case 'x':  // inside a date pattern itself: take the C locale's date
        expanded += "%m/%d/%y";
        break;
      case 'F':
        expanded += "%Y-%m-%d";
        break;
      default:
        expanded += pattern.substr(specifier.begin, specifier.end - specifier.begin);
    }
    at = specifier.end;
  }
  return expanded;
}

bool DateField(char conversion, Field& field) {
  switch (conversion) {
    case 'd':
    case 'e':
      field = Field::Day;
      return true;
    case 'm':
    case 'b':
    case 'B':
    case 'h':
      field = Field::Month;
      return true;
    case 'y':
    case 'Y':
    case 'C':
      field = Field::Year;
      return true;
    default:
      return false;
  }
}

// A separator has to keep the text at 17 single-byte characters and must not
// read as part of a number: a byte of a multi-byte character (as in "%Y年%m月")
// or a digit gives way to the default.
bool UsableSeparator(char candidate) {
  return candidate >= ' ' && candidate <= '~' && !(candidate >= '0' && candidate <= '9');
}

// Two decimal digits of `value` modulo 100; always two characters, whatever
// the value.
void AppendTwoDigits(std::string& text, int value) {
  value %= 100;
  if (value < 0) value += 100;
  text += static_cast<char>('0' + value / 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

TimestampFormat TimestampFormat::FromPatterns(const std::string& datePattern, const std::string& timePattern) {
  TimestampFormat format;

  // Day, month and year in the order in which the date pattern first names
  // them; the separator is the first literal character between the first two.
  const std::string date = ExpandCompositeDates(datePattern);
  std::vector<Field> found;
  bool separatorFound = false;
  for (std::size_t at = 0; at < date.size();) {
    if (date[at] != '%') {
      if (found.size() == 1 && !separatorFound) {
        separatorFound = true;
        if (UsableSeparator(date[at])) format.dateSeparator = date[at];
      }
      ++at;
      continue;
    }
    const Specifier specifier = ReadSpecifier(date, at);
    Field field;
    if (DateField(specifier.conversion, field) &&
        std::find(found.begin(), found.end(), field) == found.end()) {
      found.push_back(field);
    }
    at = specifier.end;
  }
  // Fields the pattern leaves out follow in the default order.
  for (const Field field : {Field::Month, Field::Day, Field::Year}) {
    if (std::find(found.begin(), found.end(), field) == found.end()) found.push_back(field);
  }
  std::copy(found.begin(), found.begin() + 3, format.order);

  // The time separator: what follows the hour in the time pattern.
  for (std::size_t at = 0; at < timePattern.size();) {
    if (timePattern[at] != '%') {
      ++at;
      continue;
    }
    const Specifier specifier = ReadSpecifier(timePattern, at);
    const char conversion = specifier.conversion;
    if (conversion == 'T' || conversion == 'R' || conversion == 'r' || conversion == 'X') break;
    if (conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l') {
      if (specifier.end < timePattern.size() && timePattern[specifier.end] != '%' &&
          UsableSeparator(timePattern[specifier.end])) {
        format.timeSeparator = timePattern[specifier.end];
      }
      break;
    }
    at = specifier.end;
  }
  return format;
}

TimestampFormat TimestampFormat::FromEnvironment() {
  locale_t locale = newlocale(LC_TIME_MASK, "", locale_t{});
  if (locale == locale_t{}) locale = newlocale(LC_TIME_MASK, "C", locale_t{});
  if (locale == locale_t{}) return FromPatterns("%m/%d/%y", "%H:%M:%S");
  const std::string datePattern = nl_langinfo_l(D_FMT, locale);
  const std::string timePattern = nl_langinfo_l(T_FMT, locale);
  freelocale(locale);
  return FromPatterns(datePattern, timePattern);
}

std::string TimestampFormat::Format(const std::tm& localTime) const {
  std::string text;
  text.reserve(kTimestampTextLength);
  for (int index = 0; index < 3; ++index) {
    if (index > 0) text += dateSeparator;
    switch (order[index]) {
      case Field::Day:
        AppendTwoDigits(text, localTime.tm_mday);
        break;
      case Field::Month:
        AppendTwoDigits(text, localTime.tm_mon + 1);
        break;
      case Field::Year:
        // tm_year counts from 1900, a multiple of 100.
        AppendTwoDigits(text, localTime.tm_year);
        break;
    }
  }
  text += ' ';
  AppendTwoDigits(text, localTime.tm_hour);
  text += timeSeparator;
  AppendTwoDigits(text, localTime.tm_min);
  text += timeSeparator;
  AppendTwoDigits(text, localTime.tm_sec);
  return text;
}

std::optional<std::time_t> TimestampFormat::MomentOf(std::string_view text) const {
  if (text.size() != kTimestampTextLength || text[2] != dateSeparator || text[5] != dateSeparator ||
      text[8] != ' ' || text[11] != timeSeparator || text[14] != timeSeparator) {
    return std::nullopt;
  }
  int values[6];
  for (int field = 0; field < 6; ++field) {
    const char high = text[field * 3];
    const char low = text[field * 3 + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
    values[field] = (high - '0') * 10 + (low - '0');
  }
  std::tm wanted{};
  for (int index = 0; index < 3; ++index) {
    switch (order[index]) {
      case Field::Day: wanted.tm_mday = values[index]; break;
      case Field::Month: wanted.tm_mon = values[index] - 1; break;
      case Field::Year: wanted.tm_year = values[index] < 70 ? 100 + values[index] : values[index]; break;
    }
  }
  wanted.tm_hour = values[3];
  wanted.tm_min = values[4];
  wanted.tm_sec = values[5];
  if (wanted.tm_mon < 0 || wanted.tm_mon > 11 || wanted.tm_mday < 1 || wanted.tm_mday > 31 ||
      wanted.tm_hour > 23 || wanted.tm_min > 59 || wanted.tm_sec > 60) {
    return std::nullopt;
  }
  // Each reading of the text, as standard and as summer time, that the
  // clock shows as the same text; two different ones make it ambiguous.
  std::optional<std::time_t> found;
  for (const int dst : {0, 1}) {
    std::tm guess = wanted;
    guess.tm_isdst = dst;
    const std::time_t moment = std::mktime(&guess);
    if (moment == static_cast<std::time_t>(-1)) continue;
    std::tm shown{};
    if (localtime_r(&moment, &shown) == nullptr) continue;
    if (shown.tm_year != wanted.tm_year || shown.tm_mon != wanted.tm_mon || shown.tm_mday != wanted.tm_mday ||
        shown.tm_hour != wanted.tm_hour || shown.tm_min != wanted.tm_min || shown.tm_sec != wanted.tm_sec) {
      continue;
    }
    if (found && *found != moment) return std::nullopt;
    found = moment;
  }
  return found;
}

bool HasTimestampShape(std::string_view text) {
  if (text.size() != kTimestampTextLength) return false;
  const auto twoDigits = [text](std::size_t at) {
    return text[at] >= '0' && text[at] <= '9' && text[at + 1] >= '0' && text[at + 1] <= '9';
  };
  // "DD?DD?DD DD:DD:DD": digits at 0, 3, 6, 9, 12 and 15.
  for (const std::size_t at : {0u, 3u, 6u, 9u, 12u, 15u}) {
    if (!twoDigits(at)) return false;
  }
  const char dateSeparator = text[2];
  const char timeSeparator = text[11];
  return UsableSeparator(dateSeparator) && text[5] == dateSeparator && text[8] == ' ' &&
         UsableSeparator(timeSeparator) && text[14] == timeSeparator;
}

std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace provendex
