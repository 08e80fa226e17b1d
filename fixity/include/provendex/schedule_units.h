// The systemd user units of a scheduled check: a timer and the service it
// starts, named after the list as systemd-escape --path names a path, and
// the crontab line that does the same where no systemd runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

enum class Every { Day, Week, Month };

// "day", "week" or "month"; nothing for any other word.
std::optional<Every> EveryNamed(std::string_view word);
std::string_view EveryName(Every every);

struct ClockTime {
  int hour = 3;
  int minute = 0;
};
// "HH:MM" (or "H:MM"), 00:00 to 23:59; nothing otherwise.
std::optional<ClockTime> ClockTimeNamed(std::string_view text);

// `text` as "systemd-escape" escapes it; with `asPath`, as "systemd-escape
// --path" does (slashes trimmed and folded, the root "-").
std::string SystemdEscape(std::string_view text, bool asPath);

// "provendex-check-home-me-photos.md5": the two units' name without suffix.
// A path too long for a unit name keeps its end and a hash of the whole.
std::string ScheduleUnitName(const std::string& absoluteList);

struct Schedule {
  std::string absoluteList;
  Every every = Every::Day;
  ClockTime at;
  std::string program;       // the absolute path of provendex-cli
  std::string reportFolder;  // empty: the default of check --log
  bool notify = false;
  std::string mailTo;  // a plain mail address, or empty
};

// The arguments the service runs: program check --log [--report DIR]
// [--notify] [--mail ADDRESS] -- LIST.
std::vector<std::string> ScheduleCommand(const Schedule& schedule);

// The unit files' text.
std::string TimerUnitText(const Schedule& schedule);
std::string ServiceUnitText(const Schedule& schedule);
// The line for crontab -e that runs the same check.
std::string CrontabLine(const Schedule& schedule);
// The "OnCalendar=" value: "*-*-* 03:00:00", "Mon *-*-* 03:00:00", "*-*-01 03:00:00".
std::string CalendarOf(Every every, ClockTime at);

// Back from the text of a service unit written by ServiceUnitText: the
// schedule it holds (program, list, options, how often); nothing when it is
// no such unit.
std::optional<Schedule> ScheduleOfServiceText(std::string_view text);

// One word of a command line of a unit (ExecStart=) or another value
// (X-Provendex-List=): in double quotes, with C escapes for the quote, the
// backslash and every byte that is not printable ASCII, "%%" for "%" and
// "$$" for "$", so that systemd reads back the exact bytes.
std::string UnitWord(std::string_view bytes);
// The bytes of a word UnitWord made; nothing when it is none.
std::optional<std::string> UnitWordBytes(std::string_view word);

}  // namespace provendex
