// Running a shell command line with its output kept: its exit status, and
// what it wrote on standard output and standard error, each in a file beside
// the test's folder while it runs. Also the command line that runs the
// command line tool the tests are built with.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "shell.h"

namespace provendex::testing {

struct ShellRun {
  int status = -1;  // -1 when it did not exit of itself
  std::string out;
  std::string err;
};

// Runs `command` with standard input empty; `scratch` names the two files
// the output passes through. A redirection of its own wins over them.
inline ShellRun RunShell(const std::string& command, const std::string& scratch) {
  const std::string outPath = scratch + ".out";
  const std::string errPath = scratch + ".err";
  const std::string full = "{ " + command + " ; } >'" + outPath + "' 2>'" + errPath + "' </dev/null";
  const int raw = std::system(full.c_str());
  ShellRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadBytes(outPath);
  run.err = ReadBytes(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return run;
}

// What goes before a command so that it runs as nobody when the tests run as
// root, so that a file or folder without permissions stays shut to it.
inline std::string AsNobodyPrefix() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

#ifdef PROVENDEX_CLI_PATH
// The command line that runs the tool in `folder` with `arguments`, with
// `prefix` (environment settings, a wrapper such as strace) in front of it.
inline std::string CliCommand(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::string& prefix = "") {
  std::string command = "cd " + Quoted(folder) + " && " + prefix + Quoted(PROVENDEX_CLI_PATH);
  for (const std::string& argument : arguments) command.append(" ").append(Quoted(argument));
  return command;
}
#endif

}  // namespace provendex::testing
