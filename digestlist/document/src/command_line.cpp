// The program's arguments: both front ends hand them to ProcessCommandLine
// once, the window on its first activation and the command-line tool at once.

#include "provendex/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provendex/collection_reach.h"
#include "provendex/commands.h"
#include "provendex/list_understanding.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"
#include "save_failure_text.h"
#include "provendex/text_case.h"

namespace provendex {
namespace {

struct ModeWord {
  std::string_view word;
  CommandLineMode mode;
};

// Tried in this order; the first equal word wins.
constexpr std::array<ModeWord, 4> kModeWords{{
    {"recalc", {/*updateMode=*/false, /*batch=*/true, /*firstFileArgument=*/2}},
    {"update", {true, true, 2}},
    {"recalc_so", {false, false, 2}},
    {"update_so", {true, false, 2}},
}};

}  // namespace

CommandLineMode SelectCommandLineMode(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return {};
  const std::string first = LowerCased(arguments[1]);
  for (const ModeWord& candidate : kModeWords) {
    if (first == candidate.word) return candidate.mode;
  }
  return {};
}

namespace {

// A ".md5", ".sha256" ... file in any letter case, or one of the names
// md5sum's and its relatives' lists go by, which the desktop entry claims as
// well.
bool IsListFile(const std::string& path, PathRules rules) {
  const std::string name = FileNamePart(path, rules);
  const std::string extension = ExtensionPart(path, rules);
  return (extension.size() > 1 && IsListFileExtension(extension.substr(1))) || IsListFileName(name) ||
         name == "md5sum.txt";
}

// The arguments in their long form, each found with one look at the file
// system when it is first needed: announcing a run of files ahead, or
// processing the argument.
class LongArguments {
 public:
  explicit LongArguments(const std::vector<std::string>& arguments)
      : arguments_(arguments), longForms_(arguments.size()), folders_(arguments.size()) {}

  const std::string& LongForm(std::size_t index) {
    if (!longForms_[index]) {
      longForms_[index] = arguments_[index];
      folders_[index] = ToLongPathNameOfFolder(*longForms_[index]);
    }
    return *longForms_[index];
  }
  bool Folder(std::size_t index) {
    LongForm(index);
    return folders_[index];
  }
  std::size_t Size() const { return arguments_.size(); }

 private:
  const std::vector<std::string>& arguments_;
  std::vector<std::optional<std::string>> longForms_;
  std::vector<bool> folders_;
};

// Tells a provider that digests ahead about the run of plain files that
// starts at `first`; folders and lists announce their own files.
std::size_t AnnounceFileRun(DigestDocument& doc, LongArguments& arguments, std::size_t first) {
  std::vector<std::string> files;
  std::size_t end = first;
  for (; end < arguments.Size(); ++end) {
    if (IsListFile(arguments.LongForm(end), doc.Settings().pathRules) || arguments.Folder(end)) break;
    files.push_back(arguments.LongForm(end));
  }
  doc.AddToWorkTotal(files.size());
  doc.AnnouncePaths(std::move(files));
  return end;
}

// Whether anything is at `path` (a link that leads nowhere counts too).
bool ListFileExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// The folder of a list's path, which its names are relative to.
std::string FolderOfList(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Lets go of the writers' lock when one list of a batch run is done with.
class ListWriteBack {
 public:
  explicit ListWriteBack(DigestDocument& doc) : doc_(doc) {}
  ~ListWriteBack() { doc_.UnlockList(); }
  ListWriteBack(const ListWriteBack&) = delete;
  ListWriteBack& operator=(const ListWriteBack&) = delete;

 private:
  DigestDocument& doc_;
};

}  // namespace

void ProcessCommandLine(DigestDocument& doc, const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return;
  const CommandLineMode mode = SelectCommandLineMode(arguments);
  const PathRules rules = doc.Settings().pathRules;
  DigestDocument::WorkScope work(doc);
  std::size_t announcedUpTo = mode.firstFileArgument;
  LongArguments longArguments(arguments);

  for (std::size_t index = mode.firstFileArgument; index < arguments.size() && !doc.CancelRequested();
       ++index) {
    const std::string path = longArguments.LongForm(index);
    if (!IsListFile(path, rules)) {
      if (index >= announcedUpTo && doc.Provider().WantsLookAhead()) {
        announcedUpTo = std::max(index + 1, AnnounceFileRun(doc, longArguments, index));
      }
      doc.ProcessFile(path, "", mode.updateMode);
      continue;
    }
    const std::uint64_t notUnderstoodBefore = doc.Report().linesNotUnderstood;
    const std::uint64_t refusedBefore = doc.Report().listsOfAnotherDigest;
    const std::uint64_t cutShortBefore = doc.Report().listsNotReadToEnd;
    const std::uint64_t doubtfulBefore = doc.Report().listsOfDoubtfulKind;
    const std::uint64_t openFailuresBefore = doc.Report().listOpenFailures;
    // A list written back is read, changed and saved by one writer at a time.
    if (mode.batch && !doc.LockListForUpdate(path)) {
      doc.Report().listSaveFailures++;
      continue;
    }
    // Opened to be looked at: an unreachable collection is said, as Open says it.
    if (!mode.batch) {
      commands::CheckListFile(doc, path, mode.updateMode);
      continue;
    }
    const CheckReportMark checkedBefore = MarkOf(doc.CheckReportOfWork());
    doc.OpenDigestFile(path, mode.updateMode);
    const ListWriteBack writeBack(doc);
    // A list of another digest was refused, and said to be: writing it back
    // would put this list in its place.
    if (doc.Report().listsOfAnotherDigest > refusedBefore) continue;
    // A list whose reading was cancelled part-way is not written back: the
    // lines not yet read would be lost from it.
    if (doc.CancelRequested()) break;
    // Nor is one whose reading stopped before its end (a read error, a
    // 0x1A with more after it): the rest would be lost.
    if (doc.Report().listsNotReadToEnd > cutShortBefore) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(LeftForNotReadToEndText(path), doc.ApplicationTitle());
      doc.SetCurrentFile("");
      continue;
    }
    // Nor is one whose digests may be of another kind than they were read as.
    if (doc.Report().listsOfDoubtfulKind > doubtfulBefore) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(LeftForKindInDoubtText(path), doc.ApplicationTitle());
      continue;
    }
    // Nor is one with lines the reader could not take: the write-back would
    // drop them. The person decides what they are worth.
    if (doc.Report().linesNotUnderstood > notUnderstoodBefore) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(LeftForLinesNotUnderstoodText(path), doc.ApplicationTitle());
      doc.SetCurrentFile("");
      continue;
    }
    // A list that is there and could not be read is never written: its lines
    // would be lost. Only a list that does not exist is made.
    if (doc.Report().listOpenFailures > openFailuresBefore && ListFileExists(path)) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(path + " was left as it was: it exists but could not be read.",
                                 doc.ApplicationTitle());
      continue;
    }
    // Nor is one whose collection could not be reached (a disk not mounted):
    // every digest in it would give way to the error text.
    if (const auto folder = UnreachableCollectionFolder(doc.CheckReportOfWork(), FolderOfList(path), checkedBefore)) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(UnreachableCollectionText(path, *folder), doc.ApplicationTitle());
      doc.SetCurrentFile("");
      continue;
    }
    // Written back in place, markers cleared, paths relative to its folder;
    // a list that does not exist is created where the folder allows.
    if (!doc.SaveDigestList(path, "", /*clearMarkers=*/true)) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(SaveFailureText(path, doc), doc.ApplicationTitle());
    }
    doc.SetCurrentFile("");
  }

  if (mode.batch) doc.Asker().CloseMainWindow();
}

}  // namespace provendex
