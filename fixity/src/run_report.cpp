#include "provendex/run_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "html_text.h"
#include "user_folder.h"
#include "provendex/file_replacement.h"
#include "provendex/utc_moment.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FNV-1a: enough to keep two lists of one name apart, and the same on every run.
std::string PathHash(const std::string& path) {
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

// Makes the file at `path` with `bytes`, never over a file of that name;
// `nameTaken` says whether one was there.
bool WriteNew(const std::string& path, const std::string& bytes, bool& nameTaken, std::string& error) {
  FileReplacement file(path);
  file.SetNewFileOnly();
  if (file.Begin() && file.Append(bytes) && file.Commit()) return true;
  nameTaken = file.NameTaken();
  error = "cannot write report " + path + ": " + file.FailureCause();
  return false;
}

// How many names a report tries after its first: runs of one list that end
// within the same second take the next free one.
constexpr unsigned long kMostNamesTried = 1000;

bool MakeFolder(const std::string& folder, std::string& error) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (!failure && fs::is_directory(folder, failure)) return true;
  error = "cannot make report folder " + folder + ": " +
          (failure ? failure.message() : std::string(std::strerror(ENOTDIR)));
  return false;
}

// Whether `path` is a report this program wrote for this user: a regular
// file of the user's. A link, or another user's file, that has a report's
// name (in a shared folder, say) is nobody's report to list or remove.
bool IsOwnReportFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool PruneRunReports(const std::string& folder, const std::string& absoluteList, std::uint64_t keep,
                     std::string& error) {
  const std::vector<std::string> runs = RunReportsOf(folder, absoluteList);
  if (runs.size() <= keep) return true;
  for (std::size_t i = 0; i < runs.size() - keep; ++i) {
    for (const char* extension : {".json", ".html"}) {
      const std::string path = folder + "/" + runs[i] + extension;
      if (!IsOwnReportFile(path)) continue;
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove old report " + path + ": " + std::strerror(errno);
        return false;
      }
    }
  }
  return true;
}

void Row(std::string& html, const char* name, const std::string& value) {
  html.append("<tr><th>").append(name).append("</th><td>").append(HtmlText(value)).append("</td></tr>\n");
}

}  // namespace

std::string DefaultReportFolder() {
  return UserFolder("XDG_STATE_HOME", ".local/state", "provendex/reports");
}

std::string ReportNamePrefix(const std::string& absoluteList) {
  return FileNameOf(absoluteList) + "-" + PathHash(absoluteList) + "-";
}

std::string CompactTime(const std::string& utcText) {
  std::string compact;
  for (const char c : utcText) {
    if (c != '-' && c != ':') compact += c;
  }
  return compact;
}

std::string RunReportHtml(const RunFacts& facts) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + HtmlText(FileNameOf(facts.listShown)) +
      ": " + HtmlText(facts.verdict) +
      "</title>\n<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
      "th,td{border:1px solid #bbb;padding:.3em .6em;text-align:left;vertical-align:top}"
      "td.digest{font-family:monospace}.bad{color:#a00}</style>\n</head><body>\n<h1>" +
      HtmlText(facts.listShown) + "</h1>\n<p class=\"" + (facts.problems.empty() ? "ok" : "bad") + "\">" +
      HtmlText(facts.verdict) + "</p>\n<table>\n";
  Row(html, "Started", UtcMomentText(facts.started));
  Row(html, "Ended", UtcMomentText(facts.ended));
  Row(html, "Host", facts.host);
  Row(html, "Version", facts.version);
  html += "</table>\n";
  if (!facts.problems.empty()) {
    html +=
        "<h2>Problems</h2>\n<table>\n<tr><th>Outcome</th><th>File</th><th>Recorded digest</th>"
        "<th>Current digest</th><th>Recorded time</th><th>Modified now</th><th>Size now</th><th>Reason</th></tr>\n";
    for (const RunProblem& problem : facts.problems) {
      html.append("<tr><td class=\"bad\">").append(HtmlText(problem.outcome)).append("</td><td>");
      html.append(HtmlText(problem.path)).append("</td><td class=\"digest\">");
      html.append(HtmlText(problem.recordedDigest)).append("</td><td class=\"digest\">");
      html.append(HtmlText(problem.currentDigest)).append("</td><td>");
      html.append(HtmlText(problem.recordedTime)).append("</td><td>");
      html.append(HtmlText(problem.currentTime)).append("</td><td>");
      if (!problem.currentSize.empty()) {
        html.append(HtmlText(problem.currentSize)).append(problem.currentSize == "1" ? " byte" : " bytes");
      }
      html.append("</td><td>");
      html.append(HtmlText(problem.reason)).append("</td></tr>\n");
    }
    html += "</table>\n";
  }
  return html + "</body></html>\n";
}

namespace {

// The second and the turn in a report's name past its list's prefix:
// "20261217T022000Z" or "20261217T022000Z-2".
RunReportName NamePastPrefix(std::string_view rest) {
  RunReportName name;
  name.time = rest;
  if (const std::size_t dash = name.time.find('-'); dash != std::string::npos) {
    name.turn = std::strtoul(name.time.c_str() + dash + 1, nullptr, 10);
    name.time.erase(dash);
  }
  return name;
}

}  // namespace

bool WriteRunReport(const std::string& folder, const RunFacts& facts, std::uint64_t keep,
                    WrittenReport& written, std::string& error) {
  if (!MakeFolder(folder, error)) return false;
  const std::string time = CompactTime(UtcMomentText(facts.ended));
  const std::string prefix = ReportNamePrefix(facts.absoluteList);
  const std::string base = folder + "/" + prefix + time;
  // A run of the list that ended within the same second (another one now,
  // or earlier) keeps its report: a name is taken only by making the file,
  // so two runs at once never write over each other. Numbering starts past
  // the reports of that second still kept, so that a name freed by pruning
  // is not taken again by a newer run, which pruning would then take for
  // the oldest.
  unsigned long first = 1;
  for (const std::string& run : RunReportsOf(folder, facts.absoluteList)) {
    const RunReportName name = NamePastPrefix(std::string_view(run).substr(prefix.size()));
    if (name.time == time) first = std::max(first, name.turn + 1);
  }
  for (unsigned long n = first; n < first + kMostNamesTried; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    bool nameTaken = false;
    if (!WriteNew(name + ".json", facts.json + "\n", nameTaken, error)) {
      if (nameTaken) continue;
      return false;
    }
    if (!WriteNew(name + ".html", RunReportHtml(facts), nameTaken, error)) {
      ::unlink((name + ".json").c_str());  // made just now, by this run
      if (nameTaken) continue;
      return false;
    }
    written.jsonPath = name + ".json";
    written.htmlPath = name + ".html";
    return PruneRunReports(folder, facts.absoluteList, keep, error);
  }
  error = "cannot write report " + base + ".json: every name up to -" + std::to_string(first + kMostNamesTried - 1) +
          " is taken";
  return false;
}

RunReportName ParseRunReportName(const std::string& run, const std::string& absoluteList) {
  return NamePastPrefix(std::string_view(run).substr(std::min(run.size(), ReportNamePrefix(absoluteList).size())));
}

std::vector<std::string> RunReportsOf(const std::string& folder, const std::string& absoluteList) {
  const std::string prefix = ReportNamePrefix(absoluteList);
  std::set<std::string> runs;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !IsOwnReportFile(entry.path().string())) continue;
    for (const std::string extension : {".json", ".html"}) {
      if (name.size() > extension.size() && name.ends_with(extension)) {
        runs.insert(name.substr(0, name.size() - extension.size()));
      }
    }
  }
  // By time, then by turn: as text, "-10" would come before "-2". Each name
  // is read once, not at every comparison.
  std::vector<std::pair<std::pair<std::string, unsigned long>, std::string>> keyed;
  keyed.reserve(runs.size());
  for (const std::string& run : runs) {
    RunReportName name = NamePastPrefix(std::string_view(run).substr(prefix.size()));
    keyed.push_back({{std::move(name.time), name.turn}, run});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(keyed.size());
  for (auto& [key, run] : keyed) sorted.push_back(std::move(run));
  return sorted;
}

}  // namespace provendex
