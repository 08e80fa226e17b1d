// The desktop program started on a list from the command-line tool (a
// notification's action): the list opened with only its problems shown.
#pragma once

#include <string>

namespace provendex {

// The option of the desktop program that shows only the problems of what
// its command line opens.
inline constexpr char kShowProblemsOption[] = "--show-problems";

// The path of the program running now (the command-line tool).
std::string RunningProgramPath();

// Starts the desktop program (provendex beside the running program, else
// the first on PATH) on `absoluteList` with only its problems shown, and
// does not wait for its window. Inside a systemd unit, whose end would end
// every process it started, the window runs as a unit of its own (through
// systemd-run --user); elsewhere in a session of its own. False, with
// `error` a sentence, when it could not be started.
bool StartWindowOnList(const std::string& absoluteList, std::string& error);

}  // namespace provendex
