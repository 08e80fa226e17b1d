// provendex-cli diff [--json] OLD.md5 NEW.md5: what changed between two
// lists, without reading any file they name.

#include <cstdio>
#include <string>
#include <vector>

#include "json_text.h"
#include "standard_output.h"
#include "provendex/check_report.h"
#include "provendex/list_diff.h"
#include "verb_arguments.h"
#include "verb_session.h"
#include "verbs.h"

namespace provendex::cli {
namespace {

// Findings are grouped by kind, not merged by path. Files that stayed the same get no line; only
// Summary counts them.
void PrintText(const ListDifference& difference) {
  for (const std::string& path : difference.added) PrintTagged("ADDED", path);
  for (const std::string& path : difference.removed) PrintTagged("REMOVED", path);
  for (const std::string& path : difference.changed) PrintTagged("CHANGED", path);
  for (const ListMove& move : difference.moved) PrintTagged("MOVED", move.from + " -> " + move.to);
}

// "moved" is an array of objects, so it is built as text here and added raw; with no moves it is
// "[]".
void PrintJson(const ListDifference& difference, const std::string& oldList, const std::string& newList) {
  std::string moves = "[";
  for (std::size_t i = 0; i < difference.moved.size(); ++i) {
    if (i > 0) moves += ", ";
    moves += JsonObject().Add("from", difference.moved[i].from).Add("to", difference.moved[i].to).Text();
  }
  moves += "]";
  const std::string text = JsonObject()
                               .Add("old", oldList)
                               .Add("new", newList)
                               .Add("added", difference.added)
                               .Add("removed", difference.removed)
                               .Add("changed", difference.changed)
                               .AddRaw("moved", moves)
                               .Text() +
                           "\n";
  WriteToStandardOutput(text);
}

// Names only the kinds that occur, then the files that stayed the same. With 2 removed, 1 moved
// and 5 unchanged it gives "old.md5 -> new.md5: 2 removed, 1 moved; 5 files the same".
std::string Summary(const ListDifference& difference, const std::string& oldList, const std::string& newList) {
  std::string text = oldList + " -> " + newList + ": ";
  if (difference.Empty()) {
    return text + "the same " + CountOf(difference.unchangedCount, "file", "files") + " with the same digests";
  }
  const std::pair<std::size_t, const char*> parts[] = {{difference.added.size(), " added"},
                                                       {difference.removed.size(), " removed"},
                                                       {difference.changed.size(), " changed"},
                                                       {difference.moved.size(), " moved"}};
  bool first = true;
  for (const auto& [count, word] : parts) {
    // A zero count is skipped before `first` is cleared, so the first kind written gets no comma
    // even when the kinds ahead of it are absent.
    if (count == 0) continue;
    text += (first ? "" : ", ") + GroupedCount(count) + word;
    first = false;
  }
  text += "; " + CountOf(difference.unchangedCount, "file", "files") + " the same";
  return text;
}

// Why two lists cannot be compared, or empty when they can; the reader has
// told on standard error what it met while reading them.
std::string NotComparable(const std::string& oldList, const std::string& newList, std::vector<ListedFile>& oldEntries,
                          std::vector<ListedFile>& newEntries, ListUnderstanding& oldUnderstood,
                          ListUnderstanding& newUnderstood) {
  // Both lists are tried before either is loaded, so a new list that cannot be opened is reported
  // without first reading the old one. When both have a problem, only the old list's is returned.
  for (const std::string* list : {&oldList, &newList}) {
    const std::string problem = ListOpenProblem(*list);
    if (!problem.empty()) return problem;
  }
  CliFrontEnd front(/*showProgress=*/false);
  // Loading fills the caller's entries and understandings, which DiffVerb goes on to use once this
  // returns an empty text. After an early return they may be only partly filled and must not be
  // compared.
  if (!LoadListedFiles(front, oldList, oldEntries, oldUnderstood)) return "could not read list " + oldList;
  if (!LoadListedFiles(front, newList, newEntries, newUnderstood)) return "could not read list " + newList;
  // Without this test such a list would be compared as if it named no files, and the other list's
  // files would all seem added or removed. A list understood in part passes here; DiffVerb
  // mentions its skipped lines in the summary and in the exit status.
  for (const auto& [list, understanding] : {std::pair(&oldList, &oldUnderstood), std::pair(&newList, &newUnderstood)}) {
    if (understanding->nothingUnderstood) return "cannot read list " + *list + ": nothing in it was understood";
  }
  // Digests of two kinds never agree: every file would differ.
  if (oldUnderstood.digestKind != newUnderstood.digestKind) {
    return oldList + " holds " + std::string(DigestDisplayName(oldUnderstood.digestKind)) + " digests and " + newList +
           " holds " + std::string(DigestDisplayName(newUnderstood.digestKind)) +
           " digests; lists of two kinds cannot be compared";
  }
  return "";
}

}  // namespace

// Returns kVerbFailed when the lists cannot be compared, kVerbProblems when they differ or were
// not fully read, and kVerbClean otherwise. The difference goes to standard output, the summary to
// standard error.
int DiffVerb(const std::vector<std::string>& arguments) {
  const VerbArguments parsed = ParseVerbArguments(arguments, {{"--json", ""}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("diff", parsed.error);
  // The order of the operands matters: the first is the old list, and swapping the two turns added
  // files into removed ones.
  if (parsed.operands.size() != 2) return VerbUsageError("diff", "name exactly two lists: OLD.md5 NEW.md5");
  const std::string& oldList = parsed.operands[0];
  const std::string& newList = parsed.operands[1];

  std::vector<ListedFile> oldEntries;
  std::vector<ListedFile> newEntries;
  ListUnderstanding oldUnderstood;
  ListUnderstanding newUnderstood;
  // This call also loads both lists, so it must come before CompareLists.
  const std::string error = NotComparable(oldList, newList, oldEntries, newEntries, oldUnderstood, newUnderstood);
  if (!error.empty()) {
    std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
    // A reader of the JSON gets an object for every run, this one saying why.
    if (parsed.Has("--json")) {
      WriteToStandardOutput(JsonObject().Add("old", oldList).Add("new", newList).Add("error", error).Text() + "\n");
    }
    return kVerbFailed;
  }
  const ListDifference difference = CompareLists(oldEntries, newEntries);
  if (parsed.Has("--json")) {
    PrintJson(difference, oldList, newList);
  } else {
    PrintText(difference);
  }
  // Flushed before the summary is written, so that the summary follows the difference when both
  // streams share a terminal.
  FlushStandardOutput();
  std::string summary = Summary(difference, oldList, newList);
  // A line skipped may have named a file: the difference shown may be wrong.
  for (const auto& [list, understanding] : {std::pair(&oldList, oldUnderstood), std::pair(&newList, newUnderstood)}) {
    if (understanding.linesNotUnderstood == 0) continue;
    summary += "; " + CountOf(understanding.linesNotUnderstood, "line", "lines") + " of " + *list + " not understood";
  }
  // What follows an end-of-file byte in the list was not compared.
  for (const auto& [list, understanding] : {std::pair(&oldList, oldUnderstood), std::pair(&newList, newUnderstood)}) {
    if (understanding.notReadToEnd) summary += "; " + *list + " was not read to its end";
  }
  std::fprintf(stderr, "%s\n", summary.c_str());
  // The two counts are added because the sum is zero only when neither list had a line skipped.
  const bool allUnderstood = oldUnderstood.linesNotUnderstood + newUnderstood.linesNotUnderstood == 0 &&
                             !oldUnderstood.notReadToEnd && !newUnderstood.notReadToEnd;
  // Equal entries are not enough for kVerbClean. If 5 files agree but one line of the new list was
  // skipped, the summary says "the same 5 files with the same digests; 1 line of new.md5 not
  // understood" and the status is kVerbProblems.
  return difference.Empty() && allUnderstood ? kVerbClean : kVerbProblems;
}

}  // namespace provendex::cli
