// provendex-cli check BAG: every finding one line on standard output, the
// warnings and the summary on standard error.

#include <sys/stat.h>

#include <cstdio>

#include "bag_verbs.h"
#include "json_text.h"
#include "provendex/bag_check.h"
#include "provendex/bag_lines.h"
#include "standard_output.h"
#include "verb_arguments.h"

namespace provendex::cli {
namespace {

// Sorts the findings by kind into one array of paths each, in the order the report holds them. A
// finding's reason is not carried over: CheckBagOperand prints the reasons of unreadable and
// changed files on standard error.
JsonObject JsonOf(const BagCheckReport& report, bool all) {
  std::vector<std::string> ok, changed, missing, unreadable, added, notFetched, bagErrors;
  for (const BagFinding& finding : report.findings) {
    switch (finding.kind) {
      case BagFindingKind::Changed: changed.push_back(finding.path); break;
      case BagFindingKind::Missing: missing.push_back(finding.path); break;
      case BagFindingKind::Unreadable: unreadable.push_back(finding.path); break;
      case BagFindingKind::New: added.push_back(finding.path); break;
      case BagFindingKind::NotFetched: notFetched.push_back(finding.path); break;
      case BagFindingKind::Bag: bagErrors.push_back(finding.path); break;
      case BagFindingKind::Unchanged: ok.push_back(finding.path); break;
    }
  }
  JsonObject object;
  object.Add("bag", report.folder)
      .Add("version", report.version)
      .AddRaw("valid", report.Valid() ? "true" : "false")
      .Add("files", report.payloadFiles);
  // "ok" appears only with --all; the other arrays are there even when empty, so a script can read
  // them without testing for the key.
  if (all) object.Add("ok", ok);
  object.Add("changed", changed)
      .Add("missing", missing)
      .Add("unreadable", unreadable)
      .Add("new", added)
      .Add("not_fetched", notFetched)
      .Add("bag_errors", bagErrors)
      .Add("warnings", report.warnings)
      .Add("bytes", report.bytesRead)
      .Add("seconds", report.seconds);
  return object;
}

}  // namespace

// Decides in CheckVerb between CheckBagOperand and CheckList. A path that stat cannot reach is no
// bag and goes to CheckList, which reports the problem.
bool NamesBag(const std::string& operand) {
  struct stat info {};
  if (::stat(operand.c_str(), &info) != 0) return false;
  // stat follows a link to a folder, while lstat asks only that the name bagit.txt exists, even as
  // a broken link.
  if (S_ISDIR(info.st_mode)) return ::lstat((operand + "/bagit.txt").c_str(), &info) == 0;
  // A file counts by its last component alone: in "bags/a/bagit.txt" the last slash is at 6, and
  // the text from 7 is compared.
  const std::size_t slash = operand.rfind('/');
  return operand.substr(slash == std::string::npos ? 0 : slash + 1) == "bagit.txt";
}

// Returns kVerbFailed when the operand could not be taken as a bag, otherwise a status that
// follows Valid(), as the "valid" field does. CheckVerb keeps the highest status of its operands.
int CheckBagOperand(const std::string& operand, bool json, bool all) {
  BagCheckOptions options;
  options.keepUnchanged = all;
  const BagCheckReport report = CheckBag(operand, options);
  if (!report.isBag) {
    std::fprintf(stderr, "provendex-cli: %s\n", report.failure.c_str());
    if (json) {
      JsonObject object;
      object.Add("bag", report.folder).Add("error", report.failure);
      WriteToStandardOutput(object.Text() + "\n");
    }
    return kVerbFailed;
  }
  if (json) {
    WriteToStandardOutput(JsonOf(report, all).Text() + "\n");
  } else {
    // Unlike CheckList's PrintText, this loop filters nothing: it relies on keepUnchanged, set
    // above, to keep unchanged files out of the report without --all.
    for (const BagFinding& finding : report.findings) {
      PrintTagged(BagFindingWord(finding.kind), finding.path,
                  finding.kind == BagFindingKind::Unreadable ? std::string_view(finding.reason) : std::string_view());
    }
  }
  // Standard output is flushed first so that the findings come before the messages below when both
  // streams go to one place.
  FlushStandardOutput();
  for (const BagFinding& finding : report.findings) {
    if (finding.kind == BagFindingKind::Unreadable || finding.kind == BagFindingKind::Changed) {
      // Written with the manifests' percent rules: one line whatever the name.
      std::fprintf(stderr, "provendex-cli: %s %s: %s\n",
                   finding.kind == BagFindingKind::Changed ? "changed:" : "cannot read file",
                   EncodeBagPath(finding.path).c_str(), finding.reason.c_str());
    }
  }
  for (const std::string& warning : report.warnings) {
    std::fprintf(stderr, "provendex-cli: warning: %s\n", warning.c_str());
  }
  std::fprintf(stderr, "%s: %s\n", report.folder.c_str(), BagVerdict(report, SizeText(report.payloadBytes)).c_str());
  return report.Valid() ? kVerbClean : kVerbProblems;
}

}  // namespace provendex::cli
