// Running a shell command line with its output kept: its exit status, and
// what it wrote on standard output and standard error, each in a file beside
// the test's folder while it runs.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "file_bytes.h"

namespace provendex::testing {

struct ShellRun {
  int status = -1;  // -1 when it did not exit of itself
  std::string out;
  std::string err;
};

// Runs `command` (no redirection of its own) with standard input empty;
// `scratch` names the two files the output passes through.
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

}  // namespace provendex::testing
