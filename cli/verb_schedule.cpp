// provendex-cli schedule: checks that run themselves, as systemd user timers.
//   schedule --every day|week|month [--at HH:MM] [--notify] [--mail ADDRESS]
//            [--report DIR] LIST...
//   schedule --list
//   schedule --remove LIST...


#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "provendex/check_history.h"
#include "provendex/check_report.h"
#include "provendex/list_bytes.h"
#include "provendex/report_mail.h"
#include "provendex/schedule_manager.h"
#include "provendex/schedule_units.h"
#include "provendex/window_start.h"
#include "standard_output.h"
#include "verb_arguments.h"
#include "verb_session.h"
#include "verbs.h"

namespace provendex::cli {
namespace {

// Both parts are padded to two digits, so hour 7 and minute 5 give "07:05". That is five
// characters and the terminator, within the eight bytes of the buffer.
std::string ClockText(ClockTime at) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", at.hour, at.minute);
  return text;
}

// `otherwise` stands in only for an option that is absent from the parsed values. One stored with
// an empty value comes back empty, not as the default.
std::string Value(const VerbArguments& parsed, const char* name, const std::string& otherwise = {}) {
  const auto found = parsed.values.find(name);
  return found == parsed.values.end() ? otherwise : found->second;
}

// The last check record of the list, in words; "none recorded" without one.
std::string LastCheckOf(const std::string& list) {
  std::string error;
  const std::optional<std::string> bytes = ReadListBytes(list, error);
  // A list that cannot be read puts its reason where the verdict would stand, so one bad list does
  // not end the whole listing.
  if (!bytes) return error;
  const std::vector<CheckRecord> records = CheckRecordsIn(*bytes);
  if (records.empty()) return "none recorded";
  // The last record in the order CheckRecordsIn gives them; the times in the records are not
  // compared.
  const CheckRecord& last = records.back();
  CheckReport report;
  // The unchanged count is worked out from the others: 10 files with 1 changed and 2 missing leave
  // 7. Added files are not subtracted, as they are counted apart from the files total.
  report.unchanged = last.files - last.changed - last.missing - last.unreadable;
  report.changed = last.changed;
  report.missing = last.missing;
  report.unreadable = last.unreadable;
  report.added = last.added;
  return last.when + ": " + CheckVerdict(report);
}

// Having no schedules is not a failure: the note goes to standard error, standard output stays
// free of it, and the exit status is the clean one. A list that cannot be read or a manager that
// does not answer shows up only in the text, not in the status.
int ListSchedules(const std::string& folder) {
  const std::vector<ScheduleOnDisk> schedules = SchedulesIn(folder);
  if (schedules.empty()) std::fprintf(stderr, "provendex-cli: no schedules in %s\n", folder.c_str());
  std::string text;
  for (const ScheduleOnDisk& onDisk : schedules) {
    const Schedule& schedule = onDisk.schedule;
    text += schedule.absoluteList + "\n  every " + std::string(EveryName(schedule.every)) + " at " +
            ClockText(schedule.at) + (schedule.notify ? ", notify" : "") +
            (schedule.mailTo.empty() ? "" : ", mail to " + schedule.mailTo) + " (" + onDisk.unitName + ".timer)\n";
    // Two kinds of absence are kept apart: no result at all means that no manager answered, while
    // an empty time inside a result means that there is no such run and prints as "none".
    if (const auto times = TimerTimesOf(onDisk.unitName)) {
      text += "  next run: " + (times->next.empty() ? "none" : times->next) + "\n";
      text += "  last run: " + (times->last.empty() ? "none" : times->last) + "\n";
    } else {
      text += "  next and last run: not known, no user service manager answered\n";
    }
    text += "  last check: " + LastCheckOf(schedule.absoluteList) + "\n";
  }
  WriteToStandardOutput(text);
  return kVerbClean;
}

// Each list is handled by itself, so a failure on one does not keep the later ones from being
// removed. The status returned covers them all.
int RemoveSchedules(const std::string& folder, const std::vector<std::string>& lists) {
  int status = kVerbClean;
  for (const std::string& list : lists) {
    // The unit name is derived from the absolute path, as when the schedule was added, so a list
    // may be named relative to another folder now. The list itself need not exist any more.
    const std::string unit = ScheduleUnitName(AbsoluteListPath(list));
    // The timer is stopped while its unit files are still there. An unreachable manager does not
    // hold back the removal; the answer is kept for the message below.
    const ManagerAnswer stopped = StopScheduleTimer(unit);
    std::string error;
    if (!RemoveScheduleUnits(folder, unit, error)) {
      std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
      status = kVerbFailed;
      continue;
    }
    if (!stopped.reached) {
      std::fprintf(stderr,
                   "provendex-cli: the schedule of %s is removed from %s; no user service manager answered (%s), "
                   "so remove its line from your crontab (crontab -e) if you added one\n",
                   list.c_str(), folder.c_str(), stopped.error.c_str());
      // The max keeps a failure from an earlier list from being lowered to a mere problem, which
      // relies on kVerbFailed being the larger value.
      status = std::max(status, kVerbProblems);
    } else {
      std::fprintf(stderr, "Removed the schedule of %s\n", list.c_str());
    }
  }
  return status;
}

// Every option is checked before the first list is touched, so a usage error leaves no units
// written. After that each list stands alone: one that fails is reported and the next is still
// scheduled.
int AddSchedules(const std::string& folder, const VerbArguments& parsed) {
  const auto every = EveryNamed(Value(parsed, "--every"));
  if (!every) {
    return VerbUsageError("schedule", "--every takes day, week or month: " + Value(parsed, "--every", "(none given)"));
  }
  // Without --at the check runs at 03:00.
  const auto at = ClockTimeNamed(Value(parsed, "--at", "03:00"));
  if (!at) return VerbUsageError("schedule", "--at takes a time of day HH:MM, 00:00 to 23:59: " + Value(parsed, "--at"));
  const std::string mail = Value(parsed, "--mail");
  if (!mail.empty() && !IsPlainMailAddress(mail)) {
    return VerbUsageError("schedule", "--mail takes one plain mail address (name@example.org): " + mail);
  }
  // The service runs in the home folder: a report folder is named whole.
  std::string reportFolder = Value(parsed, "--report");
  // A relative folder is resolved against the folder the command is run in: ../out given in
  // /data/lists becomes /data/out. The normalizing works on the text alone and does not look at
  // symbolic links. An empty name stays empty and means that no report folder was given.
  if (!reportFolder.empty()) reportFolder = std::filesystem::absolute(reportFolder).lexically_normal().string();
  int status = kVerbClean;
  for (const std::string& list : parsed.operands) {
    // ListOpens has already told the reason on standard error, so only the status is set here.
    if (!ListOpens(list)) {
      status = kVerbFailed;
      continue;
    }
    Schedule schedule{AbsoluteListPath(list), *every, *at, RunningProgramPath(), reportFolder,
                      parsed.Has("--notify"), mail};
    std::string error;
    // The units have to be on disk before the manager is asked to start the timer named after
    // them.
    if (!WriteScheduleUnits(folder, schedule, error)) {
      std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
      status = kVerbFailed;
      continue;
    }
    const std::string unit = ScheduleUnitName(schedule.absoluteList);
    const ManagerAnswer started = StartScheduleTimer(unit);
    if (started.reached) {
      std::fprintf(stderr, "Scheduled %s: every %s at %s (%s.timer)\n", list.c_str(),
                   std::string(EveryName(*every)).c_str(), ClockText(*at).c_str(), unit.c_str());
      continue;
    }
    std::fprintf(stderr,
                 "provendex-cli: no user service manager answered (%s). The units are written in %s; "
                 "start them in a session that has one with:\n"
                 "  systemctl --user daemon-reload && systemctl --user enable --now %s.timer\n"
                 "or, without systemd, add this line to your crontab (crontab -e):\n",
                 started.error.c_str(), folder.c_str(), unit.c_str());
    // Only the crontab line goes to standard output, with the explanation on standard error, so
    // the line can be redirected or piped by itself.
    WriteToStandardOutput(CrontabLine(schedule) + "\n");
    // The units are written but no timer runs, so this ranks as a problem rather than a failure.
    status = std::max(status, kVerbProblems);
  }
  return status;
}

}  // namespace

// Picks one of three forms: --list, --remove, or adding when neither is given. Help and parse
// errors are settled first, then the unit folder, which all three forms need.
int ScheduleVerb(const std::vector<std::string>& arguments) {
  // The entries marked true take a value, which is read from parsed.values; the others are plain
  // switches, asked for with Has.
  const VerbArguments parsed = ParseVerbArguments(arguments, {{"--every", "", true},
                                                              {"--at", "", true},
                                                              {"--notify", ""},
                                                              {"--mail", "", true},
                                                              {"--report", "", true},
                                                              {"--list", ""},
                                                              {"--remove", ""}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("schedule", parsed.error);
  const std::string folder = UserUnitFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "provendex-cli: no folder for the units: neither XDG_CONFIG_HOME nor HOME is set\n");
    return kVerbFailed;
  }
  if (parsed.Has("--list")) {
    if (!parsed.operands.empty() || parsed.Has("--remove") || !parsed.values.empty()) {
      return VerbUsageError("schedule", "--list takes nothing else");
    }
    return ListSchedules(folder);
  }
  // This test comes after --list, the one form that works without a list; removing and adding both
  // need at least one.
  if (parsed.operands.empty()) return VerbUsageError("schedule", "no list named");
  if (parsed.Has("--remove")) {
    if (!parsed.values.empty() || parsed.Has("--notify")) return VerbUsageError("schedule", "--remove takes lists only");
    return RemoveSchedules(folder, parsed.operands);
  }
  return AddSchedules(folder, parsed);
}

}  // namespace provendex::cli
