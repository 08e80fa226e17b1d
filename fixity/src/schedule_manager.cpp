/*
 * Keeps schedules as pairs of systemd user units and controls their timers through systemctl. The
 * unit files are the record: SchedulesIn recovers the settings from the service texts, with no
 * other store. File work and manager calls are separate steps, so a schedule can be written even
 * where systemctl cannot be reached, and the caller combines the two results.
 */
#include "provendex/schedule_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "program_run.h"
#include "user_folder.h"
#include "provendex/file_replacement.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

// The steps stop at the first that fails, and FailureCause() is asked for the reason afterwards.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  FileReplacement file(path);
  if (file.Begin() && file.Append(text) && file.Commit()) return true;
  error = "cannot write " + path + ": " + file.FailureCause();
  return false;
}

// systemctl --user with `arguments`; its output when `capture`.
ProgramRun Systemctl(std::vector<std::string> arguments, bool capture) {
  const std::string program = FindProgram("systemctl", {"/usr/bin/systemctl", "/bin/systemctl"});
  if (program.empty()) {
    // `ran` stays false, so AnswerOf reports a missing program in the same way as one that could
    // not be started.
    ProgramRun run;
    run.error = "there is no systemctl";
    return run;
  }
  // RunProgram passes the vector on unchanged, so the program's own name has to come first, then
  // --user, then the caller's words.
  arguments.insert(arguments.begin(), {"systemctl", "--user"});
  return RunProgram(program, arguments, "", capture);
}

// `ran` is tested first, because a run that did not start also has the status -1. After a start,
// -1 means that a signal ended systemctl, and the text then reads "exit status -1".
ManagerAnswer AnswerOf(const ProgramRun& run, const std::string& what) {
  if (!run.ran) return {false, run.error.empty() ? "systemctl could not be run" : run.error};
  if (run.status != 0) return {false, "systemctl --user " + what + " failed (exit status " + std::to_string(run.status) + ")"};
  return {true, {}};
}

}  // namespace

std::string UserUnitFolder() { return UserFolder("XDG_CONFIG_HOME", ".config", "systemd/user"); }

bool WriteScheduleUnits(const std::string& folder, const Schedule& schedule, std::string& error) {
  std::error_code failure;
  // A folder that is already there is not a failure.
  fs::create_directories(folder, failure);
  if (failure) {
    error = "cannot make the folder " + folder + ": " + failure.message();
    return false;
  }
  const std::string base = folder + "/" + ScheduleUnitName(schedule.absoluteList);
  // The service first: a timer is never there without what it starts.
  return WriteWhole(base + ".service", ServiceUnitText(schedule), error) &&
         WriteWhole(base + ".timer", TimerUnitText(schedule), error);
}

// Takes the timer away first, the reverse of writing, so a failure halfway does not leave a timer
// without its service. A missing file is passed over: half a pair still counts as removed, and the
// result is false with "there is no schedule" when neither file was there.
bool RemoveScheduleUnits(const std::string& folder, const std::string& unitName, std::string& error) {
  bool removed = false;
  for (const char* suffix : {".timer", ".service"}) {
    const std::string path = folder + "/" + unitName + suffix;
    if (::unlink(path.c_str()) == 0) {
      removed = true;
    } else if (errno != ENOENT) {
      error = "cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!removed) error = "there is no schedule " + unitName + " in " + folder;
  return removed;
}

std::vector<ScheduleOnDisk> SchedulesIn(const std::string& folder) {
  std::vector<ScheduleOnDisk> schedules;
  std::error_code failure;
  // A folder that cannot be opened, or does not exist, yields an empty range and so no schedules;
  // `failure` is not reported.
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("provendex-check-") || !name.ends_with(".service")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A service file whose text does not parse as a schedule is left out.
    if (auto schedule = ScheduleOfServiceText(text)) {
      // 8 is the length of ".service": "provendex-check-a.service" gives the unit name
      // "provendex-check-a".
      schedules.push_back({name.substr(0, name.size() - 8), std::move(*schedule)});
    }
  }
  // Directory order is unspecified, so sorting keeps the listing stable.
  std::sort(schedules.begin(), schedules.end(),
            [](const ScheduleOnDisk& a, const ScheduleOnDisk& b) { return a.unitName < b.unitName; });
  return schedules;
}

// The unit files must be in place first. The reload makes the manager read them, and if it fails
// the timer is not enabled and that answer is returned.
ManagerAnswer StartScheduleTimer(const std::string& unitName) {
  const ManagerAnswer reload = AnswerOf(Systemctl({"daemon-reload"}, false), "daemon-reload");
  if (!reload.reached) return reload;
  return AnswerOf(Systemctl({"enable", "--now", unitName + ".timer"}, false), "enable --now " + unitName + ".timer");
}

ManagerAnswer StopScheduleTimer(const std::string& unitName) {
  // --now also stops the running timer; disabling alone would leave it active in this session.
  const ManagerAnswer stop = AnswerOf(Systemctl({"disable", "--now", unitName + ".timer"}, false),
                                      "disable --now " + unitName + ".timer");
  if (!stop.reached) return stop;
  return AnswerOf(Systemctl({"daemon-reload"}, false), "daemon-reload");
}

// nullopt means that systemctl gave no usable answer. Otherwise the values are passed on as the
// text it printed, unparsed, and a property missing from the output leaves its field as it was.
std::optional<TimerTimes> TimerTimesOf(const std::string& unitName) {
  const ProgramRun run =
      Systemctl({"show", "--property=NextElapseUSecRealtime", "--property=LastTriggerUSec", unitName + ".timer"}, true);
  if (!run.ran || run.status != 0) return std::nullopt;
  TimerTimes times;
  std::size_t start = 0;
  while (start < run.out.size()) {
    std::size_t end = run.out.find('\n', start);
    if (end == std::string::npos) end = run.out.size();
    const std::string line = run.out.substr(start, end - start);
    // 23 and 16 are the lengths of the two prefixes, each with its equals sign.
    if (line.starts_with("NextElapseUSecRealtime=")) times.next = line.substr(23);
    if (line.starts_with("LastTriggerUSec=")) times.last = line.substr(16);
    start = end + 1;
  }
  return times;
}

}  // namespace provendex
