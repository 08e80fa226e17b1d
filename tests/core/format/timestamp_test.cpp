// The timestamp text: the locale's order of day, month and year and its
// separators, always two-digit fields on a 24-hour clock, 17 characters.
#include "provendex/timestamp.h"

#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace provendex {
namespace {

std::tm Moment(int year, int month, int day, int hour, int minute, int second) {
  std::tm moment{};
  moment.tm_year = year - 1900;
  moment.tm_mon = month - 1;
  moment.tm_mday = day;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  return moment;
}

const std::tm kSample = Moment(2026, 12, 15, 1, 52, 44);

TEST(Timestamp, PatternsGiveTheLocalesOrderAndSeparators) {
  const struct {
    const char* datePattern;
    const char* timePattern;
    std::tm moment;
    const char* text;
  } cases[] = {
      {"%m/%d/%y", "%H:%M:%S", kSample, "12/15/26 01:52:44"},  // C, en_US
      {"%m/%d/%Y", "%r", kSample, "12/15/26 01:52:44"},
      {"%d/%m/%y", "%T", kSample, "15/12/26 01:52:44"},  // en_GB
      {"%d.%m.%Y", "%T", kSample, "15.12.26 01:52:44"},  // de_DE
      {"%Y-%m-%d", "%T", kSample, "26-12-15 01:52:44"},  // sv_SE
      {"%D", "%R", kSample, "12/15/26 01:52:44"},
      {"%F", "%T", kSample, "26-12-15 01:52:44"},
      {"%x", "%X", kSample, "12/15/26 01:52:44"},
      {"%-d/%-m/%y", "%T", Moment(2026, 3, 5, 7, 8, 9), "05/03/26 07:08:09"},
      {"%d. %m. %y", "%H.%M.%S", kSample, "15.12.26 01.52.44"},
      {"%d.%m.%Y.", "%T", kSample, "15.12.26 01:52:44"},
      {"%d %b, %Y", "%T", kSample, "15 12 26 01:52:44"},
      {"%A %d %b %Y", "%T", kSample, "15 12 26 01:52:44"},
      {"%Oy/%Om/%Od", "%OI:%OM:%OS %p", kSample, "26/12/15 01:52:44"},
      {"%d//%m//%y", "kl. %H.%M %z", kSample, "15/12/26 01.52.44"},
      // A 12-hour pattern still gives a 24-hour clock, so the width stays.
      {"%m/%d/%y", "%I:%M:%S %p", Moment(2026, 12, 15, 13, 5, 9), "12/15/26 13:05:09"},
      {"%m/%d/%y", "%l:%M:%S %p", Moment(2026, 12, 15, 23, 59, 59), "12/15/26 23:59:59"},
      {"%m/%d/%y", "%k:%M:%S", Moment(2026, 12, 15, 0, 0, 0), "12/15/26 00:00:00"},
      // Midnight keeps its time.
      {"%d.%m.%Y", "%T", Moment(2027, 1, 1, 0, 0, 0), "01.01.27 00:00:00"},
      // Separators that are no single printable character give way to the
      // defaults: a multi-byte character, none at all, a digit.
      {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", "%H\xe6\x99\x82%M\xe5\x88\x86%S\xe7\xa7\x92", kSample,
       "26/12/15 01:52:44"},
      {"%Y%m%d", "%H%M%S", kSample, "26/12/15 01:52:44"},
      {"%d0%m0%y", "%H1%M1%S", kSample, "15/12/26 01:52:44"},
      // Fields the pattern leaves out follow in the default order.
      {"%d.%m", "%T", kSample, "15.12.26 01:52:44"},
      {"", "", kSample, "12/15/26 01:52:44"},
      // Two-digit years across centuries.
      {"%d/%m/%Y", "%T", Moment(2000, 2, 29, 12, 0, 0), "29/02/00 12:00:00"},
      {"%d/%m/%Y", "%T", Moment(1999, 12, 31, 23, 59, 59), "31/12/99 23:59:59"},
      {"%d/%m/%Y", "%T", Moment(1805, 7, 4, 6, 30, 0), "04/07/05 06:30:00"},
  };
  for (const auto& c : cases) {
    const std::string text = TimestampFormat::FromPatterns(c.datePattern, c.timePattern).Format(c.moment);
    EXPECT_EQ(text, c.text) << c.datePattern << " | " << c.timePattern;
    EXPECT_EQ(text.size(), kTimestampTextLength) << c.datePattern << " | " << c.timePattern;
  }
}

TEST(Timestamp, FieldsOutOfTheirRangeStillGiveSeventeenCharacters) {
  const TimestampFormat format;
  const std::tm moments[] = {
      Moment(2026, 12, 15, 1, 52, 60),   // a leap second
      Moment(2126, 12, 15, 1, 52, 44),   // a year of three digits after 2099
      Moment(-5, 1, 1, 0, 0, 0),         // a year before the era
      Moment(2026, 100, 150, 123, 99, 99),
  };
  for (const std::tm& moment : moments) {
    EXPECT_EQ(format.Format(moment).size(), kTimestampTextLength);
  }
  EXPECT_EQ(format.Format(moments[0]), "12/15/26 01:52:60");
  EXPECT_EQ(format.Format(moments[1]), "12/15/26 01:52:44");
}

// Sets LC_ALL for the life of the object and puts back what was there.
class ScopedLcAll {
 public:
  explicit ScopedLcAll(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) previous_ = old;
    setenv("LC_ALL", value, 1);
  }
  ~ScopedLcAll() {
    if (previous_) {
      setenv("LC_ALL", previous_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::optional<std::string> previous_;
};

TEST(Timestamp, EnvironmentLocaleDecidesTheFormat) {
  {
    ScopedLcAll locale("C");
    EXPECT_EQ(TimestampFormat::FromEnvironment().Format(kSample), "12/15/26 01:52:44");
  }
  {
    // A locale that is not installed falls back to the C locale's format.
    ScopedLcAll locale("xx_NOWHERE.UTF-8");
    EXPECT_EQ(TimestampFormat::FromEnvironment().Format(kSample), "12/15/26 01:52:44");
  }
}

TEST(Timestamp, InstalledGermanLocaleGivesItsOrderAndSeparator) {
  const locale_t german = newlocale(LC_TIME_MASK, "de_DE.UTF-8", locale_t{});
  if (german == locale_t{}) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  freelocale(german);
  ScopedLcAll locale("de_DE.UTF-8");
  EXPECT_EQ(TimestampFormat::FromEnvironment().Format(kSample), "15.12.26 01:52:44");
}

TEST(Timestamp, SystemLocalTimeIsNow) {
  const std::time_t before = std::time(nullptr);
  std::tm now = SystemLocalTime();
  const std::time_t after = std::time(nullptr);
  const std::time_t read = std::mktime(&now);
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
}

}  // namespace
}  // namespace provendex
