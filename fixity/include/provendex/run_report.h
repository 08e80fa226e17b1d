// The report of one check run, kept as a file: the JSON object of the run
// and a small self-contained HTML page, named by list and time, in a report
// folder where each list keeps its last N runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace provendex {

// One file that was amiss, with what the list recorded and what is there now.
struct RunProblem {
  std::string outcome;         // "CHANGED", "DAMAGED", "MISSING", "UNREADABLE", "NEW", "UNLISTED-FOLDER"
  std::string path;            // as the list names it
  std::string recordedDigest;  // empty when the list had none
  std::string currentDigest;   // empty when the file could not be read
  std::string recordedTime;    // the modification time the list recorded, as it has it; may be empty
  std::string currentTime;     // the file's modification time now, UTC; empty when it has none
  std::string reason;          // why it could not be read, when known
  std::string currentSize;     // the file's size now in bytes, as text; empty when it has none
};

struct RunFacts {
  std::string absoluteList;  // names the report files
  std::string listShown;     // the list as the person named it
  std::time_t started = 0;
  std::time_t ended = 0;
  std::string host;
  std::string version;
  std::string verdict;  // "2 files checked: 1 changed"
  std::vector<RunProblem> problems;
  std::string json;  // the run's whole JSON object, one line
};

struct WrittenReport {
  std::string jsonPath;
  std::string htmlPath;
};

// The report folder when none is named: $XDG_STATE_HOME/provendex/reports,
// or ~/.local/state/provendex/reports. Empty when neither variable is set.
std::string DefaultReportFolder();

// "photos.md5-3f2a09c1-": the start of the names of every report of the list
// at `absoluteList` (its file name and a hash of its whole path, so that two
// lists of one name in different folders keep apart).
std::string ReportNamePrefix(const std::string& absoluteList);
// "20261217T022000Z" for a record or report time "2026-12-17T02:20:00Z".
std::string CompactTime(const std::string& utcText);

// The HTML page of the run: the verdict, then every problem with its
// recorded and current digest and modification time.
std::string RunReportHtml(const RunFacts& facts);

// Writes the JSON and the HTML report of the run into `folder` (made, with
// its parents, when missing) and removes that list's oldest reports beyond
// `keep` runs. False, with `error` a sentence naming the folder or file and
// the reason, when a report could not be written or an old one not removed.
bool WriteRunReport(const std::string& folder, const RunFacts& facts, std::uint64_t keep,
                    WrittenReport& written, std::string& error);

// What the name of a report of the list at `absoluteList` (without .json
// or .html) says: the second its run ended in, "20261217T022000Z", and its
// turn among the runs of that second (1, then 2 for "...Z-2" and so on).
struct RunReportName {
  std::string time;
  unsigned long turn = 1;
};
RunReportName ParseRunReportName(const std::string& run, const std::string& absoluteList);

// The names (without .json or .html) of the list's reports in `folder`,
// oldest first: by time, then by turn. Only regular files of this user's
// are reports: a link or another user's file with a report's name is none.
std::vector<std::string> RunReportsOf(const std::string& folder, const std::string& absoluteList);

}  // namespace provendex
