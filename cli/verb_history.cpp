// provendex-cli history [--json] [--report DIR] LIST...: the check records
// each list holds, oldest first, with the report of each run where one is kept.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "json_text.h"
#include "provendex/check_history.h"
#include "provendex/check_report.h"
#include "provendex/list_bytes.h"
#include "provendex/run_report.h"
#include "standard_output.h"
#include "verb_arguments.h"
#include "verb_session.h"
#include "verbs.h"

namespace provendex::cli {
namespace {

std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

bool AnyDamage(const std::vector<CheckRecord>& records) {
  return std::any_of(records.begin(), records.end(), [](const CheckRecord& record) { return record.damaged > 0; });
}

void PrintTable(const std::string& list, const std::vector<CheckRecord>& records) {
  // A column of damaged files only where a check found some, as the records
  // and check --json name damage only where there is some.
  const bool damage = AnyDamage(records);
  std::string text = list + "\n" + Column("Checked (UTC)", 22) + Column("Files", 12) + Column("Changed", 9) +
                     (damage ? Column("Damaged", 9) : "") + Column("Missing", 9) + Column("Unreadable", 12) +
                     Column("New", 8) + "Report\n";
  for (const CheckRecord& record : records) {
    text += Column(record.when, 22) + Column(GroupedCount(record.files), 12) + Column(GroupedCount(record.changed), 9) +
            (damage ? Column(GroupedCount(record.damaged), 9) : "") + Column(GroupedCount(record.missing), 9) +
            Column(GroupedCount(record.unreadable), 12) +
            Column(GroupedCount(record.added), 8) + (record.reportHtml.empty() ? "-" : record.reportHtml) + "\n";
  }
  WriteToStandardOutput(text);
}

void PrintJson(const std::string& list, const std::vector<CheckRecord>& records) {
  std::string checks = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const CheckRecord& record = records[i];
    JsonObject object;
    object.Add("checked", record.when).Add("version", record.version).Add("files", record.files);
    object.Add("changed", record.changed);
    if (record.damaged > 0) object.Add("damaged", record.damaged);
    object.Add("missing", record.missing).Add("unreadable", record.unreadable);
    object.Add("new", record.added);
    if (!record.reportJson.empty()) object.Add("report_json", record.reportJson).Add("report_html", record.reportHtml);
    checks += (i > 0 ? ", " : "") + object.Text();
  }
  WriteToStandardOutput(JsonObject().Add("list", list).AddRaw("checks", checks + "]").Text() + "\n");
}

}  // namespace

int HistoryVerb(const std::vector<std::string>& arguments) {
  const VerbArguments parsed = ParseVerbArguments(arguments, {{"--json", ""}, {"--report", "", true}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("history", parsed.error);
  if (parsed.operands.empty()) return VerbUsageError("history", "no list named");
  const auto named = parsed.values.find("--report");
  const std::string reportFolder = named != parsed.values.end() ? named->second : DefaultReportFolder();
  int status = kVerbClean;
  for (const std::string& list : parsed.operands) {
    std::string error;
    const std::optional<std::string> bytes = ReadListBytes(list, error);
    if (!bytes) {
      std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
      status = kVerbFailed;
      continue;
    }
    std::vector<CheckRecord> records = CheckRecordsIn(*bytes);
    // Oldest first by the moment each names, which sorts as text: the record
    // merge --log appends names when the parts began, and may follow the
    // record of a check that ran while the parts were put together.
    std::stable_sort(records.begin(), records.end(),
                     [](const CheckRecord& a, const CheckRecord& b) { return a.when < b.when; });
    if (!reportFolder.empty()) FindRunReports(records, reportFolder, AbsoluteListPath(list));
    if (parsed.Has("--json")) {
      PrintJson(list, records);
    } else {
      PrintTable(list, records);
    }
    if (records.empty()) std::fprintf(stderr, "%s: no check records (a check with --log or --update leaves one)\n", list.c_str());
  }
  return status;
}

}  // namespace provendex::cli
