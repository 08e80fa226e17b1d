#include "provendex/check_history.h"

#include <charconv>

#include "provendex/run_report.h"

namespace provendex {
namespace {

constexpr std::string_view kRecordStart = "# Checked ";

// Takes "<number><label>" from the front of `text`.
bool TakeCount(std::string_view& text, std::string_view label, std::uint64_t& count) {
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (failure != std::errc{}) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (!text.starts_with(label)) return false;
  text.remove_prefix(label.size());
  return true;
}

}  // namespace

std::optional<CheckRecord> ParseCheckRecord(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (!line.starts_with(kRecordStart)) return std::nullopt;
  line.remove_prefix(kRecordStart.size());
  CheckRecord record;
  const std::size_t by = line.find(" by Provendex ");
  const std::size_t colon = line.find(": ");
  if (by == std::string_view::npos || colon == std::string_view::npos || colon < by) return std::nullopt;
  record.when = line.substr(0, by);
  record.version = line.substr(by + 14, colon - by - 14);
  std::string_view counts = line.substr(colon + 2);
  const std::string_view filesLabel = counts.find(" file, ") < counts.find(',') ? " file, " : " files, ";
  if (!TakeCount(counts, filesLabel, record.files) || !TakeCount(counts, " changed, ", record.changed) ||
      !TakeCount(counts, " missing, ", record.missing) ||
      !TakeCount(counts, " unreadable, ", record.unreadable) || !TakeCount(counts, " new", record.added) ||
      !counts.empty()) {
    return std::nullopt;
  }
  return record;
}

std::vector<CheckRecord> CheckRecordsIn(std::string_view listBytes) {
  std::vector<CheckRecord> records;
  while (!listBytes.empty()) {
    const std::size_t end = listBytes.find('\n');
    if (auto record = ParseCheckRecord(listBytes.substr(0, end))) records.push_back(std::move(*record));
    if (end == std::string_view::npos) break;
    listBytes.remove_prefix(end + 1);
  }
  return records;
}

void FindRunReports(std::vector<CheckRecord>& records, const std::string& reportFolder,
                    const std::string& absoluteList) {
  const std::vector<std::string> runs = RunReportsOf(reportFolder, absoluteList);
  const std::string prefix = ReportNamePrefix(absoluteList);
  std::size_t next = 0;  // both are oldest first; a run's reports go to its first record that second
  for (CheckRecord& record : records) {
    const std::string name = prefix + CompactTime(record.when);
    while (next < runs.size() && runs[next] < name) ++next;
    if (next < runs.size() && (runs[next] == name || runs[next].rfind(name + "-", 0) == 0)) {
      record.reportJson = reportFolder + "/" + runs[next] + ".json";
      record.reportHtml = reportFolder + "/" + runs[next] + ".html";
      ++next;
    }
  }
}

}  // namespace provendex
