// The moment the tests' clocks stand still at: 15 December 2026, 01:52:44
// unless told otherwise, so a line's timestamp text is known in advance.
#pragma once

#include <ctime>

namespace provendex::testing {

inline std::tm FixedMoment(int hour = 1, int minute = 52, int second = 44) {
  std::tm moment{};
  moment.tm_year = 126;  // 2026
  moment.tm_mon = 11;
  moment.tm_mday = 15;
  moment.tm_hour = hour;
  moment.tm_min = minute;
  moment.tm_sec = second;
  return moment;
}

}  // namespace provendex::testing
