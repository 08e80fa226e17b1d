// Running another program with an argument vector, never through a shell:
// what goes to its standard input, what it printed, how it ended.
#pragma once

#include <string>
#include <vector>

namespace provendex {

// The first `name` found in the folders of PATH, else the first of
// `fallbacks` that can be run; empty when none.
std::string FindProgram(const std::string& name, const std::vector<std::string>& fallbacks = {});

struct ProgramRun {
  bool ran = false;   // false: it could not be started (error says why)
  int status = -1;    // its exit status; -1 when a signal ended it
  std::string out;    // its standard output, when captured
  std::string error;  // why it could not be started or fed
};

// Runs `program` with `arguments` (arguments[0] is the name it sees), feeds
// it `input` on standard input and, with `captureOutput`, keeps its standard
// output; its standard error stays this process's own.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      bool captureOutput);

// Starts `program` with `arguments` and does not wait for it: in a session
// of its own (so that the end of this one's session or terminal does not
// end it), standard input from /dev/null, standard output and error this
// process's own. False, with `error`, when it could not be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

}  // namespace provendex
