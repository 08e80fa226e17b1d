// provendex-cli record [-q] [-o LIST] [--format=provendex|gnu|bsd]
// [--digest=KIND] PATH...: digest files and folders into a list and write
// it; a list that exists keeps its lines, its layout and its digest kind,
// gains the new files and has the others re-digested.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provendex/check_report.h"
#include "provendex/digest_algorithm.h"
#include "provendex/list_digest_kind.h"
#include "provendex/list_layout.h"
#include "provendex/list_understanding.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"
#include "standard_output.h"
#include "verb_arguments.h"
#include "verb_session.h"
#include "verbs.h"

namespace provendex::cli {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// photos -> photos.md5 beside it, for one folder with a name of its own;
// empty when -o is needed.
std::string DefaultListFor(const std::vector<std::string>& paths, std::string_view extension) {
  if (paths.size() != 1 || !IsFolder(paths[0])) return {};
  std::string folder = paths[0];
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string name = FileNamePart(folder, NativePathRules());
  if (name.empty() || name == "." || name == ".." || name == "/") return {};
  return folder + "." + std::string(extension);
}

// Loads the lines of an existing list as recorded, each path in its long
// form (as processing a file puts it), so that a file found again below a
// folder meets its own line, and `doc` takes the list's layout, so that it
// is written back as it was. False, with the reason told, when the list
// exists and cannot be read or holds lines that were not understood (writing
// it would drop them); `existed` tells whether there was a list to load.
bool LoadExistingList(VerbSession& session, DigestDocument& doc, const std::string& absoluteList,
                      const std::string& list, bool& existed) {
  struct stat info {};
  existed = !(::stat(absoluteList.c_str(), &info) != 0 && errno == ENOENT);
  if (!existed) return true;
  // Reading only: the provider stays with the document that digests.
  DigestDocument recorded(session.Front(), session.DocumentOptions());
  if (!recorded.OpenDigestFileLessProcessing(absoluteList)) return false;
  // Refused before any file is digested, as nothing of it could be kept.
  if (recorded.Report().linesNotUnderstood > 0) {
    TellLeftForLinesNotUnderstood(list);
    return false;
  }
  if (recorded.Report().listsNotReadToEnd > 0) {
    TellLeftForNotReadToEnd(list);
    return false;
  }
  for (int index = 0; index < recorded.Count(); ++index) {
    const std::string line(recorded.Line(index));
    if (IsCommentLine(line)) {
      // As read: an md5sum list's comments are all there, equal or not.
      doc.AppendCommentLine(line);
      continue;
    }
    std::string path(LinePath(line));
    ToLongPathName(path);
    doc.StoreEntry(path, LineTimestamp(line), LineDigest(line));
  }
  doc.DeselectAll();
  doc.SetListLayout(recorded.CurrentListLayout());
  doc.SetListDigestKind(recorded.ListDigestKind());
  return true;
}

// The layouts --format names: the program's own, md5sum's, md5sum --tag's.
std::optional<ListLayout> LayoutNamed(std::string_view name) {
  if (name == "provendex") return ListLayout::Provendex;
  if (name == "gnu") return ListLayout::Gnu;
  if (name == "bsd") return ListLayout::Bsd;
  return std::nullopt;
}

// The kind --digest names; a usage error (status 2) with the known names
// for any other text.
struct ChosenKind {
  std::optional<DigestAlgorithm> algorithm;  // none: not named
  std::string error;
};

ChosenKind DigestNamed(const VerbArguments& parsed) {
  const auto named = parsed.values.find("--digest");
  if (named == parsed.values.end()) return {};
  if (const std::optional<DigestAlgorithm> algorithm = ParseDigestAlgorithm(named->second)) return {algorithm, {}};
  return {std::nullopt, "unknown digest '" + named->second + "'; known digests: " + KnownDigestAlgorithmNames()};
}

// The kind a new list gets: the one named, else the one its file name
// says (SHA256SUMS, x.sha256), else MD5. Empty `refusal` when it can be
// computed here.
DigestKind KindOfNewList(const ChosenKind& chosen, const std::string& list, std::string& refusal) {
  DigestKind kind = DigestKind::Md5;
  if (chosen.algorithm) {
    kind = KindOfAlgorithm(*chosen.algorithm);
  } else if (const std::optional<DigestKind> named = DigestKindNamedBy(list)) {
    kind = *named;
  }
  const std::optional<DigestAlgorithm> algorithm = AlgorithmOfKind(kind);
  std::string reason;
  if (!algorithm) {
    refusal = list + " is named for " + std::string(DigestDisplayName(kind)) +
              " digests, which this version does not compute; name another kind with --digest";
  } else if (!DigestAlgorithmAvailable(*algorithm, reason)) {
    refusal = std::string(DigestDisplayName(kind)) + " digests cannot be computed on this system: " + reason;
  }
  return kind;
}

// Which lines were rewritten while the paths were processed.
class RewrittenLines final : public ListObserver {
 public:
  explicit RewrittenLines(int count) : rewritten_(static_cast<std::size_t>(count), false) {}
  void LineChanged(int index) override {
    if (static_cast<std::size_t>(index) < rewritten_.size()) rewritten_[static_cast<std::size_t>(index)] = true;
  }
  bool Rewritten(int index) const { return rewritten_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<bool> rewritten_;
};

// The operand as it is processed. One that names nothing (yet) keeps no
// long form of its own, and left relative to the working folder it would
// be written into the list as though it were relative to the list's folder,
// naming another file: it is made absolute as a list's own path is.
std::string OperandPath(const std::string& operand) {
  struct stat info {};
  if (operand.empty() || ::lstat(operand.c_str(), &info) == 0) return operand;
  std::string path = AbsoluteListPath(operand);
  if (path.starts_with('/')) return path;
  // Its folder names nothing either: joined to the working folder as it is.
  char folder[PATH_MAX];
  if (::getcwd(folder, sizeof folder) == nullptr) return operand;
  return std::string(folder) + "/" + path;
}

// Processes the paths in order; each run of plain files is announced to the
// provider first, as folders announce their own files.
void ProcessPaths(DigestDocument& doc, const std::vector<std::string>& paths) {
  for (std::size_t index = 0; index < paths.size();) {
    std::vector<std::string> run;
    std::size_t end = index;
    while (end < paths.size() && !IsFolder(paths[end])) run.push_back(paths[end++]);
    doc.AnnouncePaths(run);
    for (const std::string& path : run) doc.ProcessFile(path, "", true);
    if (end < paths.size()) doc.ProcessFile(paths[end++], "", true);
    index = end;
  }
}

// The listed files that no path named: re-digested against their lines.
void ReprocessTheOthers(DigestDocument& doc, const RewrittenLines& rewritten, int loadedLines) {
  std::vector<int> others;
  std::vector<std::string> paths;
  for (int index = 0; index < loadedLines; ++index) {
    if (IsCommentLine(doc.Line(index)) || rewritten.Rewritten(index)) continue;
    others.push_back(index);
    paths.emplace_back(LinePath(doc.Line(index)));
  }
  doc.AnnouncePaths(std::move(paths));
  for (const int index : others) doc.ReprocessEntry(index, true);
}

// A folder that could not be listed was named as the walk met it.
void TellUnreadFiles(const CheckReport& report, const std::string& list) {
  for (const CheckFinding& finding : report.findings) {
    const std::string path = NameOnOneLine(PathAsListed(finding.path, list));
    switch (finding.outcome) {
      case CheckOutcome::Missing:
        std::fprintf(stderr, "provendex-cli: missing: %s\n", path.c_str());
        break;
      case CheckOutcome::Unreadable:
        if (finding.reason.empty()) {
          std::fprintf(stderr, "provendex-cli: cannot be read: %s\n", path.c_str());
        } else {
          std::fprintf(stderr, "provendex-cli: cannot be read: %s: %s\n", path.c_str(), finding.reason.c_str());
        }
        break;
      default:
        break;
    }
  }
}

std::string Summary(const CheckReport& report, std::uint64_t linesNotStored, const std::string& list) {
  std::string text = "Recorded " + CountOf(report.filesDigested, "file", "files") + " (" +
                     SizeText(report.bytesRead) + ") in " + list;
  if (report.changed > 0) text += "; " + GroupedCount(report.changed) + " changed since recorded";
  const std::uint64_t unread = report.missing + report.unreadable;
  if (unread > 0) text += "; " + GroupedCount(unread) + " could not be read";
  if (report.unlistedFolders > 0) text += "; " + CountOf(report.unlistedFolders, "folder", "folders") + " not listed";
  if (linesNotStored > 0) text += "; " + CountOf(linesNotStored, "line", "lines") + " not stored";
  return text;
}

}  // namespace

int RecordVerb(const std::vector<std::string>& arguments) {
  const VerbArguments parsed =
      ParseVerbArguments(arguments, {{"--quiet", "-q"},
                                     {"--output", "-o", /*takesValue=*/true},
                                     {"--format", "", /*takesValue=*/true},
                                     {"--digest", "", /*takesValue=*/true},
                                     {"--accept-damaged", ""}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("record", parsed.error);
  const ChosenKind chosen = DigestNamed(parsed);
  if (!chosen.error.empty()) return VerbUsageError("record", chosen.error);
  // A new list is written in the program's own layout unless one is named;
  // an existing list keeps its own unless one is named.
  std::optional<ListLayout> format;
  if (const auto named = parsed.values.find("--format"); named != parsed.values.end()) {
    format = LayoutNamed(named->second);
    if (!format) return VerbUsageError("record", "unknown format '" + named->second + "'");
  }
  if (parsed.operands.empty()) return VerbUsageError("record", "no file or folder named");
  const auto output = parsed.values.find("--output");
  if (output != parsed.values.end() && output->second.empty()) {
    return VerbUsageError("record", "the name of the list after -o is empty");
  }
  const std::string extension(chosen.algorithm ? AlgorithmCommandName(*chosen.algorithm) : "md5");
  const std::string list =
      output != parsed.values.end() ? output->second : DefaultListFor(parsed.operands, extension);
  if (list.empty()) {
    return VerbUsageError("record", "name the list with -o LIST (only one folder has a list of its own name)");
  }
  const std::string absoluteList = AbsoluteListPath(list);

  // No digest of this run is taken before this moment.
  const std::time_t started = std::time(nullptr);
  VerbSession session(parsed.Has("--quiet"));
  auto doc = session.NewDocument();
  // Held to the end: a second record of the same list waits, then adds its
  // lines to the list this one wrote, as a run after this one would.
  if (!doc->LockListForUpdate(absoluteList)) return kVerbFailed;
  bool listExisted = false;
  if (!LoadExistingList(session, *doc, absoluteList, list, listExisted)) return kVerbFailed;
  if (!listExisted) {
    std::string refusal;
    doc->SetListDigestKind(KindOfNewList(chosen, list, refusal));
    if (!refusal.empty()) {
      std::fprintf(stderr, "provendex-cli: %s\n", refusal.c_str());
      return kVerbFailed;
    }
    // A new list of another kind than MD5 is written as sha256sum and its
    // relatives write, the program's own layout holding MD5 only.
    if (doc->ListDigestKind() != DigestKind::Md5) doc->SetListLayout(ListLayout::Gnu);
  } else if (chosen.algorithm && KindOfAlgorithm(*chosen.algorithm) != doc->ListDigestKind()) {
    std::fprintf(stderr, "provendex-cli: %s holds %s digests; it was left as it was, as a list holds one kind\n",
                 list.c_str(), std::string(DigestDisplayName(doc->ListDigestKind())).c_str());
    return kVerbFailed;
  }
  if (format) doc->SetListLayout(*format);
  if (doc->CurrentListLayout() == ListLayout::Provendex && doc->ListDigestKind() != DigestKind::Md5) {
    std::fprintf(stderr,
                 "provendex-cli: %s digests cannot be written in the program's own layout, which holds MD5 "
                 "digests only; use --format=gnu or --format=bsd\n",
                 std::string(DigestDisplayName(doc->ListDigestKind())).c_str());
    return kVerbFailed;
  }
  {
    DigestDocument::WorkScope work(*doc);
    const int loadedLines = doc->Count();
    RewrittenLines rewritten(loadedLines);
    doc->SetObserver(&rewritten);
    // A list kept inside the folder it records is no file of the collection:
    // its digest changes with every save, and a check would call it changed.
    std::string longList = absoluteList;
    ToLongPathName(longList);
    doc->SetFileLeftOutOfWalks(longList);
    std::vector<std::string> paths;
    for (const std::string& operand : parsed.operands) paths.push_back(OperandPath(operand));
    ProcessPaths(*doc, paths);
    doc->SetObserver(nullptr);
    ReprocessTheOthers(*doc, rewritten, loadedLines);
  }
  const CheckReport& report = doc->CheckReportOfWork();
  TellUnreadFiles(report, absoluteList);
  // Damaged files differ from their lines as much as changed ones.
  const std::uint64_t mismatched = report.changed + report.damaged;
  if (listExisted && DigestKindInDoubt(doc->CurrentListLayout(), doc->ListDigestKind(), list,
                                       mismatched + report.unchanged, mismatched)) {
    std::fprintf(stderr, "provendex-cli: %s\n", LeftForKindInDoubtText(list).c_str());
    return kVerbFailed;
  }
  // A damaged file's recorded digest stays unless the person takes the new one.
  std::uint64_t damagedKept = 0;
  std::uint64_t linesKept = 0;
  if (listExisted) KeepRecordedLinesOfUnreadFiles(*doc, report, parsed.Has("--accept-damaged"), damagedKept, &linesKept);
  // Every entry the list holds was digested now, unless one kept the digest
  // it had (a file that could not be read and is new has no line it can hold).
  LeaveRecordedLine(*doc, started, linesKept == 0);
  if (!doc->SaveDigestList(absoluteList, "", /*clearMarkers=*/true)) {
    std::fprintf(stderr, "provendex-cli: Unable to save digest list to %s. %s\n", list.c_str(),
                 doc->SaveFailureCause().c_str());
    return kVerbFailed;
  }
  // The save has named each line it left out, as a list cannot hold it.
  const std::uint64_t linesNotStored = doc->Report().linesNotStored;
  std::fprintf(stderr, "%s\n", Summary(report, linesNotStored, list).c_str());
  TellDamagedKept(list, damagedKept);
  const std::uint64_t problems =
      report.missing + report.unreadable + report.unlistedFolders + linesNotStored + damagedKept;
  return problems > 0 ? kVerbProblems : kVerbClean;
}

}  // namespace provendex::cli
