// The schedules on disk and in the user's service manager: the unit files
// in the user's systemd folder, and systemctl --user to load, start, stop
// and ask them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "provendex/schedule_units.h"

namespace provendex {

// $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user; empty when
// neither variable is set.
std::string UserUnitFolder();

// Writes the timer and the service of `schedule` into `folder` (made when
// missing), each whole or not at all. False, with `error` a sentence.
bool WriteScheduleUnits(const std::string& folder, const Schedule& schedule, std::string& error);
// Removes both unit files named `unitName`; false, with `error`, when one
// is there and cannot be removed, or neither was there.
bool RemoveScheduleUnits(const std::string& folder, const std::string& unitName, std::string& error);

// Every schedule whose service is in `folder`, by unit name.
struct ScheduleOnDisk {
  std::string unitName;
  Schedule schedule;
};
std::vector<ScheduleOnDisk> SchedulesIn(const std::string& folder);

// What systemctl --user answered. `reached` is false when no user service
// manager answered (none runs, or no systemctl); `error` then says why.
struct ManagerAnswer {
  bool reached = false;
  std::string error;
};
// daemon-reload, then enable --now of the timer.
ManagerAnswer StartScheduleTimer(const std::string& unitName);
// disable --now of the timer, then daemon-reload.
ManagerAnswer StopScheduleTimer(const std::string& unitName);

// The timer's next and last run as the manager shows them; nothing when no
// manager answered.
struct TimerTimes {
  std::string next;
  std::string last;
};
std::optional<TimerTimes> TimerTimesOf(const std::string& unitName);

}  // namespace provendex
