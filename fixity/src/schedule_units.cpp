/*
 * Turns a Schedule into the text that makes the system run it, either a systemd timer and service
 * pair or a crontab line, and reads a Schedule back from the service text. ScheduleCommand gives
 * the words of the command; ServiceUnitText quotes them for systemd and CrontabLine for a shell.
 * ScheduleOfServiceText undoes ServiceUnitText, so the keys, the quoting and the single blank
 * between words have to change in both together. The functions keep no state and work on strings
 * alone: installing the units or the crontab line is left to the caller.
 */
#include "provendex/schedule_units.h"

#include <cstdio>

namespace provendex {
namespace {

constexpr std::string_view kUnitPrefix = "provendex-check-";
// systemd's longest unit name, with room for ".service".
constexpr std::size_t kLongestUnitName = 255 - 8;

// "-" is left out on purpose: it stands for "/" in an escaped path, so a real hyphen has to become
// \x2d to stay distinct.
bool IsPlainUnitByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
         c == '.';
}

std::string Hex2(unsigned char byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

// A word for a shell, as crontab's command runs through one; cron itself
// reads "%" as a line end unless escaped.
std::string ShellWord(std::string_view bytes) {
  std::string word = "'";
  for (const char c : bytes) {
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word opened again: it's becomes 'it'\''s'.
    if (c == '\'') word += "'\\''";
    else if (c == '%') word += "\\%";
    else word += c;
  }
  return word + "'";
}

// The value is quoted because a path may hold a line feed, which would otherwise start a new line
// of the unit; UnitWord writes it as \x0a.
std::string ValueLine(const std::string& key, std::string_view value) {
  return key + "=" + UnitWord(value) + "\n";
}

}  // namespace

std::optional<Every> EveryNamed(std::string_view word) {
  if (word == "day") return Every::Day;
  if (word == "week") return Every::Week;
  if (word == "month") return Every::Month;
  return std::nullopt;
}

std::string_view EveryName(Every every) {
  switch (every) {
    case Every::Day: return "day";
    case Every::Week: return "week";
    case Every::Month: return "month";
  }
  return "day";
}

// Takes one or two hour digits and exactly two minute digits: "7:05" has its colon at 1 and a size
// of 4, so it passes, while "7:5", ":30" and "24:00" give nullopt.
std::optional<ClockTime> ClockTimeNamed(std::string_view text) {
  const std::size_t colon = text.find(':');
  // With the lengths bounded here, neither number exceeds 99, so the sums below cannot overflow. A
  // second colon is caught by the digit test.
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3) return std::nullopt;
  int values[2] = {0, 0};
  const std::string_view parts[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int i = 0; i < 2; ++i) {
    for (const char c : parts[i]) {
      if (c < '0' || c > '9') return std::nullopt;
      values[i] = values[i] * 10 + (c - '0');
    }
  }
  if (values[0] > 23 || values[1] > 59) return std::nullopt;
  return ClockTime{values[0], values[1]};
}

// Follows the escaping of systemd-escape, with asPath as its --path form: "/srv/my-list" becomes
// "srv-my\x2dlist".
std::string SystemdEscape(std::string_view text, bool asPath) {
  std::string simplified;
  if (asPath) {
    // Slashes folded into one and trimmed at both ends; the root is "-".
    for (const char c : text) {
      // An empty result counts as a slash just written, which drops the leading ones: "//a//b/"
      // becomes "a/b/", and the last slash goes after the loop.
      if (c == '/' && (simplified.empty() || simplified.back() == '/')) continue;
      simplified += c;
    }
    if (!simplified.empty() && simplified.back() == '/') simplified.pop_back();
    if (simplified.empty()) return "-";
    // The view now points into simplified, which is declared outside the block so that it outlives
    // the loop below.
    text = simplified;
  }
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/') escaped += '-';
    else if (IsPlainUnitByte(c) && !(i == 0 && c == '.')) escaped += c;
    else escaped.append("\\x").append(Hex2(static_cast<unsigned char>(c)));
  }
  return escaped;
}

// The same list path gives the same name each time, which lets the timer refer to its service. A
// name over 247 bytes is rebuilt from the prefix (16), a hash with its hyphen (9) and at most 222
// bytes of the old name's end, which again makes 247 at most.
std::string ScheduleUnitName(const std::string& absoluteList) {
  std::string name = std::string(kUnitPrefix) + SystemdEscape(absoluteList, true);
  if (name.size() <= kLongestUnitName) return name;
  std::uint32_t hash = 2166136261u;
  // The hash covers the whole path, so long paths that end alike still get different names unless
  // their hashes collide. The cast keeps bytes above 0x7F from being sign-extended where char is
  // signed.
  for (const char c : absoluteList) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char hashText[16];
  std::snprintf(hashText, sizeof hashText, "%08x-", hash);
  std::string tail = name.substr(name.size() - (kLongestUnitName - kUnitPrefix.size() - 9));
  // Not in the middle of an escape: begin after the first "-" of the tail.
  if (const std::size_t dash = tail.find('-'); dash != std::string::npos) tail.erase(0, dash + 1);
  return std::string(kUnitPrefix) + hashText + tail;
}

std::vector<std::string> ScheduleCommand(const Schedule& schedule) {
  std::vector<std::string> command{schedule.program, "check", "--log", "--quiet"};
  if (!schedule.reportFolder.empty()) command.insert(command.end(), {"--report", schedule.reportFolder});
  if (schedule.notify) command.push_back("--notify");
  if (!schedule.mailTo.empty()) command.insert(command.end(), {"--mail", schedule.mailTo});
  // The "--" ends the options, and ScheduleOfServiceText also stops its search for options there.
  command.insert(command.end(), {"--", schedule.absoluteList});
  return command;
}

// Gives a systemd calendar expression: weekly at 2:30 is "Mon *-*-* 02:30:00", and monthly means
// the first day of the month. CrontabLine has to choose the same days.
std::string CalendarOf(Every every, ClockTime at) {
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:00", at.hour, at.minute);
  switch (every) {
    case Every::Day: return std::string("*-*-* ") + clock;
    case Every::Week: return std::string("Mon *-*-* ") + clock;
    case Every::Month: return std::string("*-*-01 ") + clock;
  }
  return {};
}

// Quotes one word for a unit file. "%" and "$" are doubled because systemd would expand them as
// specifiers and variables, and bytes outside printable ASCII become \xNN. UnitWordBytes reverses
// each of these, so a new escape needs its counterpart there.
std::string UnitWord(std::string_view bytes) {
  std::string word = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') word.append(1, '\\').append(1, c);
    else if (c == '%') word += "%%";
    else if (c == '$') word += "$$";
    else if (byte < 0x20 || byte >= 0x7F) word.append("\\x").append(Hex2(byte));
    else word += c;
  }
  return word + "\"";
}

std::optional<std::string> UnitWordBytes(std::string_view word) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return std::nullopt;
  word = word.substr(1, word.size() - 2);
  std::string bytes;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if ((c == '%' || c == '$') && i + 1 < word.size() && word[i + 1] == c) {
      bytes += c;
      ++i;
    } else if (c == '\\' && i + 1 < word.size() && (word[i + 1] == '"' || word[i + 1] == '\\')) {
      bytes += word[++i];
    } else if (c == '\\' && i + 3 < word.size() && word[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(std::string(word.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else if (c == '"' || c == '\\' || c == '%' || c == '$') {
      // UnitWord leaves none of these characters bare, so the word came from elsewhere or was
      // edited, and is refused rather than guessed at.
      return std::nullopt;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// The Unit= line names the service by ScheduleUnitName, so the service file has to be stored under
// that name.
std::string TimerUnitText(const Schedule& schedule) {
  return "[Unit]\n"
         "Description=Scheduled Provendex check of " + UnitWord(schedule.absoluteList) + "\n"
         "Documentation=man:provendex-cli(1)\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=" + CalendarOf(schedule.every, schedule.at) + "\n"
         "# A run missed while the machine was off or asleep runs at its next start.\n"
         "Persistent=true\n"
         "RandomizedDelaySec=5min\n"
         "Unit=" + ScheduleUnitName(schedule.absoluteList) + ".service\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

// The X-Provendex lines hold the list, interval and time for ScheduleOfServiceText; systemd
// ignores keys that begin with "X-".
std::string ServiceUnitText(const Schedule& schedule) {
  std::string exec;
  for (const std::string& word : ScheduleCommand(schedule)) {
    if (!exec.empty()) exec += ' ';
    exec += UnitWord(word);
  }
  char at[8];
  std::snprintf(at, sizeof at, "%02d:%02d", schedule.at.hour, schedule.at.minute);
  return "[Unit]\n"
         "Description=Provendex check of " + UnitWord(schedule.absoluteList) + "\n"
         "Documentation=man:provendex-cli(1)\n" +
         ValueLine("X-Provendex-List", schedule.absoluteList) +
         "X-Provendex-Every=" + std::string(EveryName(schedule.every)) + "\n"
         "X-Provendex-At=" + at + "\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" + exec + "\n"
         "# Out of the person's way: the lowest CPU priority and disk time only when idle.\n"
         "Nice=19\n"
         "IOSchedulingClass=idle\n";
}

// Cron wants the minute before the hour: weekly at 02:30 begins "30 2 * * 1", where 1 is Monday,
// as in CalendarOf. The line has no line feed at its end.
std::string CrontabLine(const Schedule& schedule) {
  std::string when = std::to_string(schedule.at.minute) + " " + std::to_string(schedule.at.hour);
  switch (schedule.every) {
    case Every::Day: when += " * * *"; break;
    case Every::Week: when += " * * 1"; break;
    case Every::Month: when += " 1 * *"; break;
  }
  for (const std::string& word : ScheduleCommand(schedule)) when.append(" ").append(ShellWord(word));
  return when;
}

// Needs both the list line and ExecStart, else gives nullopt. A missing interval or time leaves
// the value Schedule starts with, but one that does not parse refuses the whole text. Other lines
// are passed over.
std::optional<Schedule> ScheduleOfServiceText(std::string_view text) {
  Schedule schedule;
  bool haveList = false, haveExec = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with("X-Provendex-List=")) {
      const auto list = UnitWordBytes(line.substr(17));
      if (!list) return std::nullopt;
      schedule.absoluteList = *list;
      haveList = true;
    } else if (line.starts_with("X-Provendex-Every=")) {
      const auto every = EveryNamed(line.substr(18));
      if (!every) return std::nullopt;
      schedule.every = *every;
    } else if (line.starts_with("X-Provendex-At=")) {
      const auto at = ClockTimeNamed(line.substr(15));
      if (!at) return std::nullopt;
      schedule.at = *at;
    } else if (line.starts_with("ExecStart=")) {
      // Words of UnitWord: quoted, none holding a bare quote.
      std::vector<std::string> words;
      std::string_view rest = line.substr(10);
      while (!rest.empty()) {
        // Starts behind the opening quote and steps over a backslash together with the next
        // character, so an escaped quote does not end the word. An unclosed word runs to the end
        // of the line and is refused by UnitWordBytes.
        std::size_t close = 1;
        while (close < rest.size() && rest[close] != '"') close += rest[close] == '\\' ? 2 : 1;
        const auto word = UnitWordBytes(rest.substr(0, close + 1));
        if (!word) return std::nullopt;
        words.push_back(*word);
        // Drops the word, its closing quote and the one blank after it; the last word has no
        // blank, hence the min.
        rest.remove_prefix(std::min(rest.size(), close + 2));
      }
      if (words.size() < 2) return std::nullopt;
      schedule.program = words[0];
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--notify") schedule.notify = true;
        if (words[i] == "--report" && i + 1 < words.size()) schedule.reportFolder = words[++i];
        if (words[i] == "--mail" && i + 1 < words.size()) schedule.mailTo = words[++i];
        // The list follows "--", but it is taken from its X-Provendex-List line instead.
        if (words[i] == "--") break;
      }
      haveExec = true;
    }
  }
  if (!haveList || !haveExec) return std::nullopt;
  return schedule;
}

}  // namespace provendex
