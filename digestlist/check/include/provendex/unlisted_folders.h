// Folders that a walk could not list: kept in a run's report, and gathered
// for the one box that names them at the end of a piece of work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace provendex {

// A folder that a walk could not list (or not to its end), and why: the
// system's text for the error.
struct UnlistedFolder {
  std::string path;
  std::string reason;

  friend bool operator==(const UnlistedFolder&, const UnlistedFolder&) = default;
};

// Keeps the first few folders whole and counts the rest, so that a tree with
// a million locked folders costs no more than one with ten.
class UnlistedFolderSummary {
 public:
  static constexpr std::size_t kFoldersNamed = 10;

  void Add(const std::string& path, const std::string& reason);
  bool Empty() const { return total_ == 0; }
  // The box's text: how many folders, the first kFoldersNamed as
  // "PATH: REASON", one a line, then "and N more". Starts afresh.
  std::string TakeText();

 private:
  std::vector<UnlistedFolder> named_;
  std::uint64_t total_ = 0;
};

}  // namespace provendex
