// provendex-cli check [-q] [--new] [--all] [--update [--accept-damaged]] [--json] [-C DIR] [--part K/N] LIST...:
// re-check each list (or one share of its entries) and print only what is amiss.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bag_verbs.h"
#include "check_part.h"
#include "check_run_log.h"
#include "json_text.h"
#include "standard_output.h"
#include "provendex/check_report.h"
#include "provendex/collection_reach.h"
#include "provendex/list_understanding.h"
#include "provendex/lists_ahead.h"
#include "provendex/run_report.h"
#include "provendex/unlisted_files.h"
#include "provendex/utc_moment.h"
#include "verb_arguments.h"
#include "verb_session.h"
#include "verbs.h"

namespace provendex::cli {
namespace {

struct CheckOptions {
  bool all = false;
  bool lookForNew = false;
  bool update = false;
  bool json = false;
  bool acceptDamaged = false;
  RunLogOptions runLog;  // --log and what goes with it
  CheckPart* part = nullptr;  // --part: one share of each list
  ListsAhead* listsAhead = nullptr;  // the lists after each one, digested ahead of their turn
};

// `namesFolder` is the folder the list's names are relative to: each path is
// printed relative to it where the file lies below it, one finding a line.
void PrintText(const CheckReport& report, const std::string& namesFolder, bool all) {
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome == CheckOutcome::Unchanged && !all) continue;
    // Why a file could not be read tells whether to fix permissions or a disk.
    PrintTagged(OutcomeTag(finding.outcome), PathRelativeTo(finding.path, namesFolder),
                finding.outcome == CheckOutcome::Unreadable ? std::string_view(finding.reason) : std::string_view());
  }
}

// {"path": "why it could not be read", ...} for the unreadable files.
std::string UnreadableReasons(const CheckReport& report, const std::string& namesFolder) {
  std::string json = "{";
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome != CheckOutcome::Unreadable) continue;
    if (json.size() > 1) json += ", ";
    json += JsonString(PathRelativeTo(finding.path, namesFolder)) + ": " +
            JsonString(finding.reason.empty() ? "cannot be read" : finding.reason);
  }
  return json + "}";
}

// {"path": {"size": bytes now, "modified": "...Z", "recorded": "...Z"}, ...}
// for the damaged files: the list records no size, so the size now stands
// beside the two moments that made the change damage.
std::string DamagedDetails(const CheckReport& report, const std::string& namesFolder) {
  std::string json = "{";
  for (const auto& [path, facts] : report.damageFacts) {
    if (json.size() > 1) json += ", ";
    json += JsonString(PathRelativeTo(path, namesFolder)) + ": " +
            JsonObject()
                .Add("size", facts.size)
                .Add("modified", UtcMomentText(facts.modified))
                .Add("recorded", UtcMomentText(facts.recordedAt))
                .Text();
  }
  return json + "}";
}

// One object per list. With --all, "ok" lists the unchanged files; lines
// the list did not understand are counted under "lines_not_understood".
JsonObject JsonOf(const CheckReport& report, const std::string& list, const std::string& namesFolder,
                  std::uint64_t linesNotUnderstood, const CheckOptions& options) {
  std::vector<std::string> ok, changed, damaged, missing, unreadable, added, folders;
  for (const CheckFinding& finding : report.findings) {
    std::string path = PathRelativeTo(finding.path, namesFolder);
    switch (finding.outcome) {
      case CheckOutcome::Unchanged: ok.push_back(std::move(path)); break;
      case CheckOutcome::Changed: changed.push_back(std::move(path)); break;
      case CheckOutcome::Missing: missing.push_back(std::move(path)); break;
      case CheckOutcome::Unreadable: unreadable.push_back(std::move(path)); break;
      case CheckOutcome::New: added.push_back(std::move(path)); break;
      case CheckOutcome::UnlistedFolder: folders.push_back(std::move(path)); break;
      case CheckOutcome::Damaged: damaged.push_back(std::move(path)); break;
    }
  }
  JsonObject object;
  object.Add("list", list).Add("files", report.FilesChecked()).Add("unchanged", report.unchanged);
  if (options.all) object.Add("ok", ok);
  object.Add("changed", changed);
  // Only where there is damage, so that the objects scripts already read
  // keep their shape.
  if (!damaged.empty()) object.Add("damaged", damaged);
  object.Add("missing", missing)
      .Add("unreadable", unreadable)
      .Add("new", added)
      .Add("unlisted_folders", folders)
      .Add("bytes", report.bytesRead)
      .Add("seconds", report.seconds);
  if (linesNotUnderstood > 0) object.Add("lines_not_understood", linesNotUnderstood);
  if (!unreadable.empty()) object.AddRaw("unreadable_reasons", UnreadableReasons(report, namesFolder));
  if (!damaged.empty()) object.AddRaw("damaged_details", DamagedDetails(report, namesFolder));
  return object;
}

void PrintJson(const JsonObject& object) { WriteToStandardOutput(object.Text() + "\n"); }

// A list that could not be checked or written back; with --json it has its
// object too, with the error, so that a script sees every list it named.
int ListFailed(const std::string& list, const std::string& error, const CheckOptions& options,
               std::uint64_t linesNotUnderstood = 0) {
  if (options.json) {
    JsonObject object;
    object.Add("list", list).Add("error", error);
    if (options.part != nullptr) options.part->AddShareFields(object);
    if (linesNotUnderstood > 0) object.Add("lines_not_understood", linesNotUnderstood);
    PrintJson(object);
  }
  return kVerbFailed;
}

// "photos.md5: 10,000 files checked: all unchanged", or the problems.
std::string Summary(const CheckReport& report, std::uint64_t linesNotUnderstood, const std::string& list) {
  return list + ": " + CheckVerdict(report, linesNotUnderstood);
}

// Writes the list back with the check record at its end; returns the exit
// status it adds and, when the list was not written, `error` says why.
int UpdateList(DigestDocument& doc, const CheckReport& report, const std::string& list,
               const std::string& absoluteList, const ListUnderstanding& understanding, bool acceptDamaged,
               std::time_t started, std::string& error) {
  // The reader said where the list stopped; what follows would be lost.
  if (understanding.notReadToEnd) {
    TellLeftForNotReadToEnd(list);
    error = LeftForNotReadToEndText(list);
    return kVerbFailed;
  }
  if (understanding.kindInDoubt) {
    error = LeftForKindInDoubtText(list);
    std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
    return kVerbFailed;
  }
  // As the modes do: the write-back would drop those lines for good.
  if (understanding.linesNotUnderstood > 0) {
    TellLeftForLinesNotUnderstood(list);
    error = LeftForLinesNotUnderstoodText(list);
    return kVerbFailed;
  }
  std::uint64_t damagedKept = 0;
  std::uint64_t linesKept = 0;
  KeepRecordedLinesOfUnreadFiles(doc, report, acceptDamaged, damagedKept, &linesKept);
  TellDamagedKept(list, damagedKept);
  // Every entry was read by this run unless one kept the digest it had.
  LeaveRecordedLine(doc, started, linesKept == 0 && doc.Report().entriesOfOtherShares == 0);
  // Every check leaves its record in an md5sum list, also a second one
  // within the same second; the program's own layout keeps one comment
  // of a text.
  const std::string record = CheckRecordLine(report, std::time(nullptr), PROVENDEX_RECORD_VERSION);
  if (doc.CurrentListLayout() == ListLayout::Provendex) {
    doc.AddCommentLine(record);
  } else {
    doc.AppendCommentLine(record);
  }
  if (!doc.SaveDigestList(absoluteList, "", /*clearMarkers=*/true)) {
    error = "Unable to save digest list to " + list + ". " + doc.SaveFailureCause();
    std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
    return kVerbFailed;
  }
  // The save has named each line it left out, as a list cannot hold it.
  return doc.Report().linesNotStored > 0 ? kVerbProblems : kVerbClean;
}

void TellUnlistedFolders(const CheckReport& report, const std::string& namesFolder) {
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome != CheckOutcome::UnlistedFolder) continue;
    std::fprintf(stderr, "provendex-cli: cannot list folder %s: %s\n",
                 NameOnOneLine(PathRelativeTo(finding.path, namesFolder)).c_str(), finding.reason.c_str());
  }
}

// Why each file that exists could not be read, where that is known.
void TellUnreadableFiles(const CheckReport& report, const std::string& namesFolder) {
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome != CheckOutcome::Unreadable || finding.reason.empty()) continue;
    std::fprintf(stderr, "provendex-cli: cannot read file %s: %s\n",
                 NameOnOneLine(PathRelativeTo(finding.path, namesFolder)).c_str(), finding.reason.c_str());
  }
}

// Checks one list; returns its exit status.
int CheckList(VerbSession& session, const std::string& list, const CheckOptions& options) {
  const std::time_t started = std::time(nullptr);
  if (const std::string problem = ListOpenProblem(list); !problem.empty()) {
    std::fprintf(stderr, "provendex-cli: %s\n", problem.c_str());
    if (options.runLog.log) TellRunFailed(list, problem, options.runLog);
    return ListFailed(list, problem, options);
  }
  const std::string absoluteList = AbsoluteListPath(list);
  const std::string namesFolder = session.NamesFolder(absoluteList);
  auto doc = session.NewDocument();
  doc->SetListsAhead(options.listsAhead);
  // An update is one writer's read, change and save of the list.
  if ((options.update || options.runLog.log) && !doc->LockListForUpdate(absoluteList)) return kVerbFailed;
  doc->CheckReportOfWork().keepUnchanged = options.all;
  if (options.part != nullptr) {
    options.part->StartList();
    CheckPart::KeepEveryFinding(doc->CheckReportOfWork());
  }
  doc->OpenDigestFile(absoluteList, /*updateMode=*/false);
  // The reader has named the lines it could not take; a list of which it
  // took nothing also counts as not opened, so this is said first.
  const ListUnderstanding understanding = UnderstandingOf(*doc);
  if (!AnythingUnderstood(understanding, list)) {
    return ListFailed(list, "cannot read list " + list + ": nothing in it was understood", options,
                      understanding.linesNotUnderstood);
  }
  // Gone since it opened: the front end has said "Error opening" and the path.
  if (doc->Report().listOpenFailures > 0) return ListFailed(list, "cannot open list " + list, options);

  // Taken from the document, not copied: a list of many problems would be
  // held twice.
  CheckReport report = std::move(doc->CheckReportOfWork());
  // Not one file found, and their folder absent or empty: a disk not
  // mounted. Said once; no record is written and no line dropped.
  if (const auto folder = UnreachableCollectionFolder(report, namesFolder)) {
    const std::string error = UnreachableCollectionText(list, *folder);
    std::fprintf(stderr, "%s\n", error.c_str());
    if (options.runLog.log) TellRunFailed(list, error, options.runLog);
    return ListFailed(list, error, options);
  }
  if (options.lookForNew) {
    // Below the folder the names are relative to: with -C, that folder.
    // The lock file beside a list this run holds is no file of the collection.
    const auto isListed = [&doc](const std::string& path) {
      return path == doc->HeldLockFile() || doc->FindEntry(path) != -1;
    };
    ReportUnlistedFiles(isListed, namesFolder, absoluteList, report);
  }
  if (!options.json) PrintText(report, namesFolder, options.all);
  FlushStandardOutput();
  TellUnreadableFiles(report, namesFolder);
  TellUnlistedFolders(report, namesFolder);
  std::fprintf(stderr, "%s\n", Summary(report, understanding.linesNotUnderstood, list).c_str());

  const bool allRead = understanding.linesNotUnderstood == 0 && !understanding.notReadToEnd;
  int status = report.HasProblems() || !allRead ? kVerbProblems : kVerbClean;
  std::string error;
  if (options.update) {
    const int updated = UpdateList(*doc, report, list, absoluteList, understanding, options.acceptDamaged,
                                   started, error);
    status = std::max(status, updated);
  }
  if (options.runLog.log) {
    CheckedRun run{list, absoluteList, namesFolder, started, understanding.linesNotUnderstood,
                   JsonOf(report, list, namesFolder, understanding.linesNotUnderstood, options)};
    status = std::max(status, LogCheckRun(*doc, report, std::move(run), options.runLog));
  }
  if (options.json) {
    // Printed after the write-back, so that a list not written says so.
    JsonObject object = JsonOf(report, list, namesFolder, understanding.linesNotUnderstood, options);
    if (!error.empty()) object.Add("error", error);
    if (options.part != nullptr && !options.part->AddPartFields(object, report, absoluteList, started, options.all)) {
      status = kVerbFailed;
    }
    PrintJson(object);
  }
  return status;
}

// The lists CheckList reads, in their order: each named once, bags left out.
std::vector<std::string> ListsReadInTurn(const std::vector<std::string>& operands) {
  std::vector<std::string> lists;
  std::set<std::string> named;
  for (const std::string& list : operands) {
    std::string absolute = AbsoluteListPath(list);
    if (named.insert(absolute).second && !NamesBag(list)) lists.push_back(std::move(absolute));
  }
  return lists;
}

// The documents' options, for reading the lists ahead.
DigestDocument::Options ListsAheadOptions(const VerbSession& session, const CheckOptions& options) {
  DigestDocument::Options ahead = session.DocumentOptions();
  // The share's own filter notes what it takes for the list being read; the
  // look-ahead asks the share alone.
  if (options.part != nullptr) {
    ahead.takesEntry = [part = options.part](std::string_view name, std::uint64_t) { return part->Takes(name); };
  }
  return ahead;
}

}  // namespace

int CheckVerb(const std::vector<std::string>& arguments) {
  const VerbArguments parsed = ParseVerbArguments(
      arguments, {{"--quiet", "-q"},
                  {"--new", ""},
                  {"--all", ""},
                  {"--update", ""},
                  {"--json", ""},
                  {"--accept-damaged", ""},
                  {"--base", "-C", /*takesValue=*/true},
                  {"--log", ""},
                  {"--part", "", true},
                  {"--report", "", true},
                  {"--keep", "", true},
                  {"--notify", ""},
                  {"--mail", "", true}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("check", parsed.error);
  if (parsed.operands.empty()) return VerbUsageError("check", "no list named");
  CheckOptions options{parsed.Has("--all"),  parsed.Has("--new"),           parsed.Has("--update"),
                       parsed.Has("--json"), parsed.Has("--accept-damaged"), {}};
  std::string problem;
  if (!RunLogOptionsOf(parsed, options.runLog, problem)) return VerbUsageError("check", problem);
  // One connection for the notifications of every list, kept until their answers are in.
  std::optional<DesktopNotifier> notifier;
  if (options.runLog.notify) options.runLog.notifier = &notifier.emplace();
  std::optional<CheckPart> part;
  if (const auto named = parsed.values.find("--part"); named != parsed.values.end()) {
    if (!CheckPartOf(parsed, named->second, part, problem)) return VerbUsageError("check", problem);
    options.part = &*part;
  }

  // -C DIR: the names of every list are relative to DIR, as md5sum -c run in
  // DIR takes them (the lists of the installed packages name files below /).
  std::string baseFolder;
  if (const auto base = parsed.values.find("--base"); base != parsed.values.end()) {
    baseFolder = BaseFolderNamed(base->second);
    if (baseFolder.empty()) return kVerbFailed;
  }
  VerbSession session(parsed.Has("--quiet"), baseFolder);
  if (part) part->Install(session);
  // Only a run that writes nothing digests the lists after the one it
  // checks ahead of their turn: a list written back, or its log, may be a
  // file that a later list names, which must be read after the write.
  std::optional<ListsAhead> listsAhead;
  if (!options.update && !options.runLog.log) {
    listsAhead.emplace(ListsReadInTurn(parsed.operands), ListsAheadOptions(session, options));
    options.listsAhead = &*listsAhead;
  }
  int status = kVerbClean;
  std::set<std::string> checked;
  for (const std::string& list : parsed.operands) {
    if (!checked.insert(AbsoluteListPath(list)).second) {
      std::fprintf(stderr, "provendex-cli: %s is named more than once; checked once\n", list.c_str());
      continue;
    }
    // A folder that holds bagit.txt is a bag, checked by its own rules.
    const int checkedStatus = NamesBag(list) ? CheckBagOperand(list, options.json, options.all) : CheckList(session, list, options);
    status = std::max(status, checkedStatus);
  }
  AwaitNotificationAnswers(options.runLog);
  return status;
}

}  // namespace provendex::cli
