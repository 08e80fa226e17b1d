// What the tests of bags share: a temporary folder to build bags in, their
// digests from coreutils' checksum tools (the independent oracle), and runs
// of provendex-cli with what it printed on each stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell.h"
#include "shell_run.h"
#include "temporary_folder_test.h"

namespace provendex::testing {

using ToolRun = ShellRun;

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
    return RunShell(CliCommand(root_, arguments, asNobody ? AsNobodyPrefix() : ""), root_);
  }
};

}  // namespace provendex::testing
