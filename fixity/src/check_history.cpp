/*
 * Reads the check records back out of a list's bytes and pairs them with the reports saved for
 * their runs. CheckRecordsIn cuts the bytes at line feeds and hands each line to ParseCheckRecord,
 * which accepts it whole or not at all and uses TakeCount to eat the counts from the front in a
 * fixed order. FindRunReports then works on those records in place, joining them to report names
 * by the second alone.
 */
#include "provendex/check_history.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "provendex/run_report.h"

namespace provendex {
namespace {

constexpr std::string_view kRecordStart = "# Checked ";

// Takes "<number><label>" from the front of `text`.
bool TakeCount(std::string_view& text, std::string_view label, std::uint64_t& count) {
  // Only plain digits pass: a sign, a leading blank or a number beyond 64 bits fails. When the
  // label does not follow, the number is already gone from `text`, so a caller that means to try
  // another label must pass a copy.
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
  // The blank matters: the colons inside "04:20:11" have none after them and are passed over.
  const std::size_t colon = line.find(": ");
  if (by == std::string_view::npos || colon == std::string_view::npos || colon < by) return std::nullopt;
  record.when = line.substr(0, by);
  // 14 is the length of " by Provendex ". That marker holds no colon, so `colon` is at least `by`
  // + 14 and the length cannot wrap.
  record.version = line.substr(by + 14, colon - by - 14);
  std::string_view counts = line.substr(colon + 2);
  // In "1 file, 0 changed" the label starts at 1, before the first comma at 6, so the singular is
  // taken; in "2 files, " it is not found, and npos is never the smaller.
  const std::string_view filesLabel = counts.find(" file, ") < counts.find(',') ? " file, " : " files, ";
  if (!TakeCount(counts, filesLabel, record.files) || !TakeCount(counts, " changed, ", record.changed)) {
    return std::nullopt;
  }
  // "N damaged, " stands here only when a check found damage.
  std::string_view rest = counts;
  // Tried on a copy: with "3 missing, " the 3 is consumed before the label fails, and `counts`
  // must still hold it for the missing count.
  if (std::uint64_t damaged = 0; TakeCount(rest, " damaged, ", damaged)) {
    record.damaged = damaged;
    counts = rest;
  }
  if (!TakeCount(counts, " missing, ", record.missing) ||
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
  // The reports of one second, "NAME-TIME", "NAME-TIME-2", ..., in the order
  // written: RunReportsOf gives them by time, then by turn.
  std::map<std::string, std::vector<std::pair<unsigned long, std::string>>> runsOfSecond;
  for (const std::string& run : RunReportsOf(reportFolder, absoluteList)) {
    RunReportName name = ParseRunReportName(run, absoluteList);
    runsOfSecond[std::move(name.time)].emplace_back(name.turn, run);
  }
  std::map<std::string, std::vector<CheckRecord*>> recordsOfSecond;
  // These pointers stay good because `records` is not resized below.
  for (CheckRecord& record : records) recordsOfSecond[CompactTime(record.when)].push_back(&record);
  // Old reports are removed oldest first, so those of a second that remain
  // belong to its last records.
  for (auto& [time, runs] : runsOfSecond) {
    const auto found = recordsOfSecond.find(time);
    if (found == recordsOfSecond.end()) continue;
    std::vector<CheckRecord*>& ofSecond = found->second;
    const std::size_t matched = std::min(runs.size(), ofSecond.size());
    for (std::size_t i = 0; i < matched; ++i) {
      // Both lists are matched from their ends: with three records and two reports in one second,
      // records 1 and 2 get reports 0 and 1, and record 0 keeps its empty paths.
      CheckRecord& record = *ofSecond[ofSecond.size() - matched + i];
      const std::string& run = runs[runs.size() - matched + i].second;
      record.reportJson = reportFolder + "/" + run + ".json";
      record.reportHtml = reportFolder + "/" + run + ".html";
    }
  }
}

}  // namespace provendex
