// The command line of the desktop program, run with no window: an optional
// mode word, then files, folders and lists (every first argument that is no
// verb).
#pragma once

#include <string>
#include <vector>

namespace provendex::cli {

// `argv` is the whole command line, the program's name first; returns the
// exit status.
int ModesMain(const std::vector<std::string>& argv);

}  // namespace provendex::cli
