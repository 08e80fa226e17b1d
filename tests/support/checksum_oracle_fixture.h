// A tree of awkward names and the shell to run coreutils' checksum tools and
// provendex-cli in it: the fixture of the tests that take those tools as the
// oracle, both ways.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "list_file_fixture.h"

namespace provendex::testing {

// Blanks at either end, a backslash, a line feed, a carriage return, bytes
// that are not UTF-8, a leading "-", a name that is a line of the program's
// own layout, and one below a folder.
inline const std::vector<std::string> kAwkwardNames = {
    " lead",     "trail ",    "back\\slash", "line\nfeed", "car\rret", "bad\xff\xfeutf", "-dash",
    "900150983cd24fb0d6963f7d28e17f72 : 12.15.26 01.52.44 : x",      "sub/plain.jpg",
};

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ShellRun {
  int status = -1;
  std::string out;
};

class ChecksumOracleTest : public ListFileTest {
 protected:
  void SetUp() override {
    ListFileTest::SetUp();
    for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) Write("tree/" + kAwkwardNames[i], std::string(i + 1, 'x'));
  }

  // Runs a shell command line in the tree; its standard output is kept.
  ShellRun InTree(const std::string& commandLine) {
    const std::string command = "cd " + Quoted(At("tree")) + " && ( " + commandLine + " ) >" + Quoted(At("out")) +
                                " 2>" + Quoted(At("err")) + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadBytes(At("out"))};
  }

  static std::string Names() {
    std::string names;
    for (const std::string& name : kAwkwardNames) names.append(" ").append(Quoted(name));
    return names;
  }

  static std::string Cli() { return Quoted(PROVENDEX_CLI_PATH); }

  // md5sum -c and its relatives print "<name>: OK" for each good line; an
  // escaped name begins with a backslash.
  static std::size_t OkLines(const std::string& output) {
    std::size_t ok = 0;
    for (std::size_t at = output.find(": OK\n"); at != std::string::npos; at = output.find(": OK\n", at + 1)) ++ok;
    return ok;
  }
};

}  // namespace provendex::testing
