// provendex-cli merge [--log] REPORT.json...: the --json reports of the parts
// of one check (check --part K/N) put together into the report and verdict
// one run over the whole lists would have given.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json_reading.h"
#include "json_text.h"
#include "standard_output.h"
#include "provendex/check_log.h"
#include "provendex/check_report.h"
#include "provendex/utc_moment.h"
#include "verb_arguments.h"
#include "verb_session.h"
#include "verbs.h"

namespace provendex::cli {
namespace {

// The outcome arrays of a part's object, with the places of their paths.
constexpr const char* kPlacedOutcomes[] = {"ok", "changed", "damaged", "missing", "unreadable"};

struct PartObject {
  std::string report;  // the file it was read from, for the messages
  std::uint64_t part = 0;
  JsonValue object;
};

// One list, and the parts' objects of it in the order given.
struct ListParts {
  std::string list;
  std::uint64_t parts = 0;
  std::vector<PartObject> objects;
};

std::string PartText(std::uint64_t part, std::uint64_t parts) {
  return std::to_string(part) + "/" + std::to_string(parts);
}

int Refuse(const std::string& problem) {
  std::fprintf(stderr, "provendex-cli: %s\n", problem.c_str());
  return kVerbFailed;
}

// Reads each object of a report (one a line) into the lists it names, in
// the order the lists are first met; false, told, when the report cannot be
// read or holds anything but objects of parts.
bool ReadReport(const std::string& report, std::vector<ListParts>& lists) {
  std::ifstream in(report, std::ios::binary);
  if (!in) {
    Refuse("cannot read report " + report);
    return false;
  }
  std::string line;
  for (std::uint64_t number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    std::string error;
    std::optional<JsonValue> object = ParseJson(line, error);
    const std::string where = report + " line " + std::to_string(number);
    if (!object || object->kind != JsonValue::Kind::Object) {
      Refuse(where + " is no JSON object" + (error.empty() ? "" : ": " + error));
      return false;
    }
    const JsonValue* list = object->Find("list");
    const JsonValue* part = object->Find("part");
    const JsonValue* parts = object->Find("parts");
    if (list == nullptr || list->kind != JsonValue::Kind::String || part == nullptr || !part->Count() ||
        parts == nullptr || !parts->Count()) {
      Refuse(where + " is not the report of a part (check --part K/N --json)");
      return false;
    }
    auto found = std::find_if(lists.begin(), lists.end(),
                              [&](const ListParts& known) { return known.list == list->text; });
    if (found == lists.end()) found = lists.insert(lists.end(), ListParts{list->text, *parts->Count(), {}});
    if (found->parts != *parts->Count()) {
      Refuse(where + ": " + list->text + " is divided in " + std::to_string(*parts->Count()) +
             " parts here and in " + std::to_string(found->parts) + " before");
      return false;
    }
    found->objects.push_back({report, *part->Count(), std::move(*object)});
  }
  if (in.bad()) {
    Refuse("cannot read report " + report);
    return false;
  }
  return true;
}

// Empty when each part 1 to N is there once; else which are missing or
// given more than once, each told.
bool PartsWhole(const ListParts& list) {
  std::map<std::uint64_t, std::vector<std::string>> reports;
  for (const PartObject& object : list.objects) reports[object.part].push_back(object.report);
  bool whole = true;
  for (const auto& [part, from] : reports) {
    if (part < 1 || part > list.parts) {
      Refuse(list.list + ": part " + PartText(part, list.parts) + " does not exist (" + from.front() + ")");
      whole = false;
    } else if (from.size() > 1) {
      std::string names;
      for (const std::string& report : from) names += (names.empty() ? "" : ", ") + report;
      Refuse(list.list + ": part " + PartText(part, list.parts) + " is given more than once (" + names + ")");
      whole = false;
    }
  }
  for (std::uint64_t part = 1; part <= list.parts; ++part) {
    if (!reports.contains(part)) {
      Refuse(list.list + ": part " + PartText(part, list.parts) + " is missing");
      whole = false;
    }
  }
  return whole;
}

std::uint64_t CountOf(const JsonValue& object, const char* key) {
  const JsonValue* value = object.Find(key);
  return value != nullptr ? value->Count().value_or(0) : 0;
}

// When the part's check of the list began; none from a report that does
// not say (one of an older build).
std::optional<std::time_t> StartedOf(const JsonValue& object) {
  const JsonValue* value = object.Find("started");
  return value != nullptr ? UtcMomentOf(value->text) : std::nullopt;
}

double SecondsOf(const JsonValue& object) {
  const JsonValue* value = object.Find("seconds");
  double seconds = 0;
  if (value != nullptr) std::from_chars(value->raw.data(), value->raw.data() + value->raw.size(), seconds);
  return seconds;
}

struct Merged {
  CheckReport report;
  std::uint64_t linesNotUnderstood = 0;
  std::string listFile;
  JsonObject json;
  // When the earliest part began; none when a part does not say.
  std::optional<std::time_t> started;
};

// The parts of one list as one run; false, told, when they do not fit
// together (a part that failed, or parts that read different lists).
bool MergeParts(const ListParts& list, Merged& merged) {
  for (const PartObject& part : list.objects) {
    if (const JsonValue* error = part.object.Find("error")) {
      Refuse(list.list + ": part " + PartText(part.part, list.parts) + " could not be checked: " + error->text);
      return false;
    }
  }
  const JsonValue& first = list.objects.front().object;
  const std::uint64_t entries = CountOf(first, "list_entries");
  bool withOk = true;
  std::uint64_t filesChecked = 0;
  std::map<std::string, std::vector<std::pair<std::uint64_t, std::string>>> placed;
  std::map<std::string, std::string> reasonOf;  // an unreadable path as written -> its reason as written
  std::map<std::string, std::string> detailsOf;  // a damaged path as written -> what is known of it, as written
  double seconds = 0;
  bool everyPartStarted = true;
  for (const PartObject& part : list.objects) {
    const JsonValue& object = part.object;
    if (const std::optional<std::time_t> started = StartedOf(object)) {
      merged.started = std::min(merged.started.value_or(*started), *started);
    } else {
      everyPartStarted = false;
    }
    const JsonValue* listFile = object.Find("list_file");
    if (CountOf(object, "list_entries") != entries || listFile == nullptr ||
        (merged.listFile.empty() ? false : merged.listFile != listFile->text)) {
      Refuse(list.list + ": the parts did not read the same list (a changed list, or lists of one name in "
                         "different places)");
      return false;
    }
    merged.listFile = listFile->text;
    merged.report.unchanged += CountOf(object, "unchanged");
    merged.report.bytesRead += CountOf(object, "bytes");
    filesChecked += CountOf(object, "files");
    merged.linesNotUnderstood = std::max(merged.linesNotUnderstood, CountOf(object, "lines_not_understood"));
    // The parts ran side by side: the whole took as long as the slowest.
    seconds = std::max(seconds, SecondsOf(object));
    withOk = withOk && object.Find("ok") != nullptr;
    // Each unreadable file's reason, by its path as written.
    if (const JsonValue* reasons = object.Find("unreadable_reasons")) {
      for (const auto& [path, reason] : reasons->members) reasonOf[JsonString(path)] = reason.raw;
    }
    if (const JsonValue* details = object.Find("damaged_details")) {
      for (const auto& [path, facts] : details->members) detailsOf[JsonString(path)] = facts.raw;
    }
    const JsonValue* places = object.Find("places");
    for (const char* outcome : kPlacedOutcomes) {
      const JsonValue* paths = object.Find(outcome);
      const JsonValue* at = places != nullptr ? places->Find(outcome) : nullptr;
      if (paths == nullptr && at == nullptr) continue;
      if (paths == nullptr || at == nullptr || paths->items.size() != at->items.size()) {
        Refuse(part.report + ": the places of " + list.list + "'s " + outcome + " paths do not match them");
        return false;
      }
      for (std::size_t i = 0; i < paths->items.size(); ++i) {
        placed[outcome].emplace_back(at->items[i].Count().value_or(0), paths->items[i].raw);
      }
    }
  }
  if (!everyPartStarted) merged.started.reset();
  merged.report.changed = placed["changed"].size();
  merged.report.damaged = placed["damaged"].size();
  merged.report.missing = placed["missing"].size();
  merged.report.unreadable = placed["unreadable"].size();
  // Every entry of the list was in exactly one part and checked there.
  if (filesChecked != entries || merged.report.FilesChecked() != entries) {
    Refuse(list.list + ": the parts checked " + std::to_string(filesChecked) + " of its " + std::to_string(entries) +
           " entries");
    return false;
  }
  // As one run writes its object (verb check).
  const auto array = [&placed](const char* outcome) {
    auto& paths = placed[outcome];
    std::sort(paths.begin(), paths.end());
    std::string text = "[";
    for (std::size_t i = 0; i < paths.size(); ++i) text += (i > 0 ? ", " : "") + paths[i].second;
    return text + "]";
  };
  merged.json.Add("list", list.list).Add("files", merged.report.FilesChecked()).Add("unchanged", merged.report.unchanged);
  if (withOk) merged.json.AddRaw("ok", array("ok"));
  merged.json.AddRaw("changed", array("changed"));
  // As one run: only where there is damage.
  if (!placed["damaged"].empty()) merged.json.AddRaw("damaged", array("damaged"));
  merged.json.AddRaw("missing", array("missing"))
      .AddRaw("unreadable", array("unreadable"))
      .Add("new", std::vector<std::string>{})
      .Add("unlisted_folders", std::vector<std::string>{})
      .Add("bytes", merged.report.bytesRead)
      .Add("seconds", seconds);
  if (merged.linesNotUnderstood > 0) merged.json.Add("lines_not_understood", merged.linesNotUnderstood);
  // In the order of "unreadable", which array() has just sorted.
  if (!placed["unreadable"].empty()) {
    std::string reasons = "{";
    for (const auto& [place, path] : placed["unreadable"]) {
      const auto found = reasonOf.find(path);
      if (reasons.size() > 1) reasons += ", ";
      reasons += path + ": " + (found != reasonOf.end() ? found->second : JsonString("cannot be read"));
    }
    merged.json.AddRaw("unreadable_reasons", reasons + "}");
  }
  // In the order of "damaged", sorted as well.
  if (!placed["damaged"].empty()) {
    std::string details = "{";
    for (const auto& [place, path] : placed["damaged"]) {
      const auto found = detailsOf.find(path);
      if (found == detailsOf.end()) continue;
      if (details.size() > 1) details += ", ";
      details += path + ": " + found->second;
    }
    merged.json.AddRaw("damaged_details", details + "}");
  }
  return true;
}

// The check record of the whole run, appended to the list as check --log
// appends its own, under the list's writers' lock, with the moment the
// first part began as check --log records the moment its run began.
int AppendRecord(VerbSession& session, const std::string& list, const Merged& merged) {
  // The record says when the files were checked: when the first part began,
  // not when the parts were put together, which may be days later.
  if (!merged.started) {
    return Refuse(list + ": a part does not say when it was checked (a report of an older version); "
                         "no check record was appended");
  }
  DigestDocument doc(session.Front(), session.DocumentOptions());
  if (!doc.LockListForUpdate(merged.listFile)) return kVerbFailed;
  // Its layout decides where the record goes; no file it names is read.
  if (!doc.OpenDigestFileLessProcessing(merged.listFile)) return Refuse("cannot read list " + list);
  std::string error;
  const std::string record = CheckRecordLine(merged.report, *merged.started, PROVENDEX_RECORD_VERSION);
  if (!AppendCheckRecord(merged.listFile, record, doc.CurrentListLayout() == ListLayout::Provendex, error)) {
    return Refuse(error);
  }
  return kVerbClean;
}

}  // namespace

int MergeVerb(const std::vector<std::string>& arguments) {
  const VerbArguments parsed = ParseVerbArguments(arguments, {{"--log", ""}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("merge", parsed.error);
  if (parsed.operands.empty()) return VerbUsageError("merge", "no report named");
  std::vector<ListParts> lists;
  for (const std::string& report : parsed.operands) {
    if (!ReadReport(report, lists)) return kVerbFailed;
  }
  VerbSession session(/*quiet=*/true);
  int status = kVerbClean;
  for (const ListParts& list : lists) {
    Merged merged;
    if (!PartsWhole(list) || !MergeParts(list, merged)) {
      WriteToStandardOutput(JsonObject().Add("list", list.list).Add("error", "the parts do not make the whole list").Text() + "\n");
      status = kVerbFailed;
      continue;
    }
    WriteToStandardOutput(merged.json.Text() + "\n");
    std::fprintf(stderr, "%s: %s\n", list.list.c_str(), CheckVerdict(merged.report, merged.linesNotUnderstood).c_str());
    const bool problems = merged.report.HasProblems() || merged.linesNotUnderstood > 0;
    status = std::max(status, problems ? kVerbProblems : kVerbClean);
    if (parsed.Has("--log")) status = std::max(status, AppendRecord(session, list.list, merged));
  }
  FlushStandardOutput();
  return status;
}

}  // namespace provendex::cli
