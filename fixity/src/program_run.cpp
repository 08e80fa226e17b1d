/*
 * Looks up programs and starts them with posix_spawn, either to completion or detached. RunProgram
 * feeds and drains the child in one poll loop and then reaps it; StartDetached returns as soon as
 * the spawn has an outcome. FindProgram supplies a path for them, and an empty result has to be
 * caught by the caller.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace provendex {

std::string FindProgram(const std::string& name, const std::vector<std::string>& fallbacks) {
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    const std::string folders = path;
    // Empty parts of PATH are skipped, although a shell would read them as the current folder:
    // with ":/bin", start and end are both 0, so the search goes on at 1. The last part sets start
    // to size() + 1, which ends the loop.
    for (std::size_t start = 0; start <= folders.size();) {
      std::size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      if (end > start) {
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      }
      start = end + 1;
    }
  }
  for (const std::string& known : fallbacks) {
    if (::access(known.c_str(), X_OK) == 0) return known;
  }
  return {};
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
                      bool captureOutput) {
  ProgramRun run;
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  // Close-on-exec keeps the child from inheriting this side's pipe ends. If it held the write end
  // of its own input, it would not see end of input. The copies that dup2 makes in the child do
  // not carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || (captureOutput && ::pipe2(out, O_CLOEXEC) != 0)) {
    run.error = std::strerror(errno);
    for (const int fd : {in[0], in[1]}) if (fd >= 0) ::close(fd);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (captureOutput) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The pointers borrow from `arguments`, which has to stay unchanged until the spawn returns; the
  // closing null marks the end of the vector.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  // The child has its own copy. Were this one left open, reading the output would not reach its
  // end even after the child exits.
  if (captureOutput) ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    if (captureOutput) ::close(out[0]);
    // posix_spawn returns the error number itself, so errno is not used here.
    run.error = std::strerror(spawned);
    return run;
  }
  run.ran = true;
  // A program that stops reading must not end this one with SIGPIPE.
  struct sigaction ignore {}, previous {};
  // Done after the spawn, because an ignored signal stays ignored across exec and the child would
  // inherit it.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  // Input and output in turns, so that neither side waits on a full pipe.
  std::size_t fed = 0;
  int writeEnd = in[1];
  // Without input, the child gets end of file at once.
  if (input.empty()) {
    ::close(writeEnd);
    writeEnd = -1;
  }
  int readEnd = captureOutput ? out[0] : -1;
  while (writeEnd >= 0 || readEnd >= 0) {
    // poll passes over negative descriptors, so a side that is finished stays in the array as -1.
    pollfd watched[2] = {{writeEnd, POLLOUT, 0}, {readEnd, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (writeEnd >= 0 && watched[0].revents != 0) {
      const ssize_t wrote = ::write(writeEnd, input.data() + fed, input.size() - fed);
      if (wrote > 0) fed += static_cast<std::size_t>(wrote);
      // A child that closed its input early shows up here as EPIPE. The write end is then given
      // up, but the loop goes on until the output has ended too.
      if (wrote < 0 && errno != EINTR && errno != EAGAIN) run.error = std::strerror(errno);
      if (fed == input.size() || (wrote < 0 && errno != EINTR && errno != EAGAIN)) {
        ::close(writeEnd);
        writeEnd = -1;
      }
    }
    if (readEnd >= 0 && watched[1].revents != 0) {
      char buffer[4096];
      const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
      if (got > 0) run.out.append(buffer, static_cast<std::size_t>(got));
      if (got == 0 || (got < 0 && errno != EINTR)) {
        ::close(readEnd);
        readEnd = -1;
      }
    }
  }
  if (writeEnd >= 0) ::close(writeEnd);
  if (readEnd >= 0) ::close(readEnd);
  ::sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit codes run from 0 to 255, so -1 cannot be mistaken for one.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (fed < input.size() && run.error.empty()) run.error = "it did not read all of its input";
  return run;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn returns once the program runs, or with the reason it does not.
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = std::string("cannot run ") + program + ": " + std::strerror(spawned);
    return false;
  }
  return true;
}

}  // namespace provendex
