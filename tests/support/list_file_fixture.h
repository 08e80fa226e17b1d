// What the tests of list files share: a temporary folder, files written and
// read back byte for byte, a document on a fixed clock, and digest lines
// built from their fields.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "fixed_options.h"
#include "provendex/digest_document.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex::testing {

namespace fs = std::filesystem;

inline const std::string kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // MD5("abc")
inline const std::string kFixedTimestamp = "12/15/26 01:52:44";

// A digest line from its fields, in the fixed columns.
inline std::string DigestLine(const std::string& digest, char marker, const std::string& timestamp,
                              const std::string& path) {
  return digest + ' ' + marker + ' ' + timestamp + " : " + path;
}

// The line of a file holding "abc", digested at the fixed moment.
inline std::string Line(const std::string& path, char marker = ':') {
  return DigestLine(kAbcDigest, marker, kFixedTimestamp, path);
}

inline std::vector<std::string> Lines(const DigestDocument& doc) {
  std::vector<std::string> lines;
  for (int i = 0; i < doc.Count(); ++i) lines.emplace_back(doc.Line(i));
  return lines;
}

// Names in a folder, to show that no temporary file was left behind.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a child process and returns its exit status (or 128 + the
// signal that ended it). For limits and identities that must not touch the
// test process itself.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    std::_Exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ListFileTest : public TemporaryFolderTest {
 protected:
  DigestDocument::Options Options(PathRules rules = PathRules::Posix) const { return FixedOptions(rules); }

  ScriptedFrontEnd front_;
};

// Changes the working directory for one scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path previous_;
};

}  // namespace provendex::testing
