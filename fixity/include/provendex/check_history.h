// The history of a list: the check records its checks left in it, oldest
// first, each with the run's saved report where one is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

struct CheckRecord {
  std::string when;     // "2026-12-15T04:20:11Z"
  std::string version;  // of the program that checked
  std::uint64_t files = 0;
  std::uint64_t changed = 0;
  std::uint64_t damaged = 0;  // the record names it only when there is damage
  std::uint64_t missing = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t added = 0;
  std::string reportJson;  // the run's saved reports, when kept; else empty
  std::string reportHtml;

  std::uint64_t Problems() const { return changed + damaged + missing + unreadable + added; }
};

// The record a "# Checked ..." line holds (a carriage return at its end is
// the line end); nothing for any other line.
std::optional<CheckRecord> ParseCheckRecord(std::string_view line);

// Every record in the bytes of a list, in the order of its lines.
std::vector<CheckRecord> CheckRecordsIn(std::string_view listBytes);

// Gives each record the report of its run kept in `reportFolder` for the
// list at `absoluteList`: the one written the second the record was.
void FindRunReports(std::vector<CheckRecord>& records, const std::string& reportFolder,
                    const std::string& absoluteList);

}  // namespace provendex
