// What the tests of bags share: a temporary folder to build bags in, their
// digests from coreutils' checksum tools (the independent oracle), and runs
// of provendex-cli with what it printed on each stream.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "shell.h"
#include "temporary_folder_test.h"

namespace provendex::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class BagTest : public TemporaryFolderTest {
 protected:
  // The digest `tool` (sha256sum, sha512sum, md5sum, ...) gives for the
  // bytes of the file at `path`, read from standard input so that no name
  // escaping comes into it.
  static std::string OracleDigest(const std::string& tool, const std::string& path) {
    FILE* pipe = ::popen((tool + " < " + Quoted(path)).c_str(), "r");
    if (pipe == nullptr) return "no digest";
    std::string text;
    char chunk[256];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, got);
    ::pclose(pipe);
    return text.substr(0, text.find(' '));
  }

  // Runs the tool with `arguments` in the temporary folder; `asNobody`
  // drops root's privileges first.
  ToolRun RunCli(const std::vector<std::string>& arguments, bool asNobody = false) {
    const std::string outPath = root_ + ".out", errPath = root_ + ".err";
    std::string command = "cd " + Quoted(root_) + " && ";
    if (asNobody && ::geteuid() == 0) command.append("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    command.append(Quoted(PROVENDEX_CLI_PATH));
    for (const std::string& argument : arguments) command.append(" ").append(Quoted(argument));
    command.append(" >").append(Quoted(outPath)).append(" 2>").append(Quoted(errPath)).append(" </dev/null");
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
  }
};

}  // namespace provendex::testing
