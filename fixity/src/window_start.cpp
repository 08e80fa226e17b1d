#include "provendex/window_start.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "program_run.h"

namespace provendex {
namespace {

constexpr char kDesktopProgram[] = "provendex";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string RunningProgramPath() {
  char path[PATH_MAX + 1] = {};
  const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "provendex-cli";
}

bool StartWindowOnList(const std::string& absoluteList, std::string& error) {
  // Installed, the two programs lie side by side; beside the running one
  // first, so that a build's tool opens that build's window.
  const std::string folder = FolderOf(RunningProgramPath());
  std::string program = folder + "/" + kDesktopProgram;
  if (::access(program.c_str(), X_OK) != 0) program = FindProgram(kDesktopProgram);
  if (program.empty()) {
    error = std::string("there is no ") + kDesktopProgram + " in " + folder + " nor on PATH";
    return false;
  }
  std::vector<std::string> command{program, kShowProblemsOption, absoluteList};
  // systemd names the unit a process runs in by INVOCATION_ID; when that
  // unit (the scheduled check) ends, it ends the rest of its processes too.
  if (std::getenv("INVOCATION_ID") != nullptr) {
    const std::string run = FindProgram("systemd-run", {"/usr/bin/systemd-run", "/bin/systemd-run"});
    if (run.empty()) {
      error = "there is no systemd-run to start the window outside this service";
      return false;
    }
    command.insert(command.begin(), {"systemd-run", "--user", "--collect", "--quiet", "--service-type=exec", "--"});
    const ProgramRun started = RunProgram(run, command, "", false);
    if (!started.ran) {
      error = "cannot run " + run + ": " + started.error;
      return false;
    }
    if (started.status != 0) {
      error = "systemd-run --user did not start " + program + " (exit status " + std::to_string(started.status) + ")";
      return false;
    }
    return true;
  }
  return StartDetached(program, command, error);
}

}  // namespace provendex
