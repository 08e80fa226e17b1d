// Reading a digest-list file back into the document: OpenDigestFile
// re-digests every file the list names, OpenDigestFileLessProcessing only
// loads the recorded lines. The file's layout (the program's own, GNU or BSD)
// is decided from its content before its lines are handled.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "list_line_reader.h"
#include "provendex/digest_document.h"
#include "provendex/list_layout.h"
#include "provendex/path_rules.h"
#include "provendex/internal/regular_file.h"

namespace provendex {
namespace {

enum class Reading { ProcessEveryFile, LoadRecordedLines };

// Lines before the first digest line are few (a heading, blank lines). Past
// these bounds, or at a line too long to take, the file is read in the
// program's own layout, as it always was: deciding never reads much of a
// large file twice.
constexpr std::size_t kMostLinesBeforeLayout = 1000;
constexpr std::size_t kMostBytesBeforeLayout = std::size_t{1} << 20;

// Reads from the first line until one decides the file's layout, and makes
// the reader start again from the first byte, taking the bytes as that
// layout wants them. Nothing when the file cannot be read again from its
// start.
std::optional<ListFormat> DecideLayout(ListLineReader& reader) {
  LayoutDecider decider;
  ListLine line;
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (bool more = true; more && lines < kMostLinesBeforeLayout && bytes < kMostBytesBeforeLayout;) {
    more = reader.ReadLine(line, /*readPastTooLong=*/false);
    ++lines;
    bytes += line.length;
    // A line cut short by a NUL, or too long to take whole, is never a GNU
    // or BSD line; its head decides only as the program's own layout.
    if ((line.Whole() || HasProvendexLayout(line.text)) && decider.Feed(line.text)) break;
    if (line.tooLong) break;
  }
  const ListFormat format = decider.decided() ? decider.format() : ListFormat{};
  const ListBytes taken = format.layout == ListLayout::Provendex ? ListBytes::Filtered : ListBytes::Raw;
  if (!reader.Rewind(taken)) return std::nullopt;
  return format;
}

// Where the relative names of a list are resolved: the list's own folder,
// or the folder the document was given for every list.
struct NameBase {
  std::string directory;
  std::string drive;
  PathRules rules;
};

NameBase NameBaseOf(const DigestDocument& doc, const std::string& listPath) {
  const PathRules rules = doc.Settings().pathRules;
  // A folder named without a separator at its end is still the folder.
  const std::string folder = AsDirectoryPart(doc.Settings().listBaseFolder, rules);
  if (folder.empty()) return {DirectoryPart(listPath, rules), DrivePart(listPath, rules), rules};
  return {folder, DrivePart(folder, rules), rules};
}

std::string FullPath(const NameBase& base, std::string_view recorded) {
  return ResolveRecordedPath(recorded, base.directory, base.drive, base.rules);
}

// A GNU or BSD layout records no time: its files are shown with the time
// the list file was last written.
std::string ListFileTimestamp(const DigestDocument& doc, int fd) {
  struct stat info {};
  std::tm local{};
  if (::fstat(fd, &info) == 0) ::localtime_r(&info.st_mtime, &local);
  return doc.Settings().timestampFormat.Format(local);
}

// A comment of a GNU or BSD list, without the carriage return of a CR LF
// line end.
std::string ForeignComment(const std::string& text) {
  if (!text.empty() && text.back() == '\r') return text.substr(0, text.size() - 1);
  return text;
}

// What one line of a file is, by the file's layout.
enum class LineMeaning { Nothing, Comment, Entry, NotUnderstood };

// A line of a GNU or BSD list; an entry is taken apart into `entry`.
LineMeaning ForeignLineMeaning(const ListFormat& format, const ListLine& line, ListEntry& entry) {
  if (line.length == 0) return LineMeaning::Nothing;
  if (!line.Whole()) return LineMeaning::NotUnderstood;
  if (ReadEntryInto(format, line.text, entry)) return LineMeaning::Entry;
  switch (ClassifyLine(line.text).kind) {
    case LineKind::Blank: return LineMeaning::Nothing;
    case LineKind::Comment: return LineMeaning::Comment;
    default: return LineMeaning::NotUnderstood;
  }
}

// The program's own layout, read by position as it always has been: only a
// line with no path is not taken, and an empty one is no loss.
LineMeaning OwnLineMeaning(const ListLine& line) {
  if (!line.tooLong && IsCommentLine(line.text)) return LineMeaning::Comment;
  if (!line.tooLong && !LinePath(line.text).empty()) return LineMeaning::Entry;
  return line.length == 0 ? LineMeaning::Nothing : LineMeaning::NotUnderstood;
}

bool IsOwnLayout(const ListFormat& format) { return format.layout == ListLayout::Provendex; }

LineMeaning MeaningOf(const ListFormat& format, const ListLine& line, ListEntry& entry) {
  return IsOwnLayout(format) ? OwnLineMeaning(line) : ForeignLineMeaning(format, line, entry);
}

// The name an entry line records, in either layout.
std::string_view RecordedName(const ListFormat& format, const ListLine& line, const ListEntry& entry) {
  return IsOwnLayout(format) ? LinePath(line.text) : std::string_view(entry.name);
}

// The paths the list names, announced to a provider that digests ahead a
// bounded number of them ahead of the line being processed: the list is
// read a second time alongside, by the same rules, so the provider's queue,
// and the memory it takes, stay the same size however long the list is.
class PathsAhead {
 public:
  PathsAhead(const std::string& path, const NameBase& base) : base_(base) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return;
    reader_.emplace(fd, ListBytes::Filtered);
    format_ = DecideLayout(*reader_);
    if (!format_) reader_.reset();
  }

  // The number of paths the list names, counted by a read of its own that
  // keeps none of them: the work total a progress display shows.
  static std::uint64_t Count(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return 0;
    ListLineReader reader(fd, ListBytes::Filtered);
    const std::optional<ListFormat> format = DecideLayout(reader);
    if (!format) return 0;
    ListLine line;
    ListEntry entry;
    std::uint64_t count = 0;
    for (bool more = true; more;) {
      more = reader.ReadLine(line);
      if (MeaningOf(*format, line, entry) == LineMeaning::Entry) ++count;
    }
    return count;
  }

  // Called before the path numbered `processed` (from 0) is processed: keeps
  // at least kLeast and at most kMost of them announced ahead of it.
  void Before(DigestDocument& doc, std::uint64_t processed) {
    if (!reader_ || announced_ >= processed + kLeast) return;
    std::vector<std::string> paths;
    ListLine line;
    ListEntry entry;
    bool more = true;
    while (more && announced_ < processed + kMost) {
      more = reader_->ReadLine(line);
      if (MeaningOf(*format_, line, entry) != LineMeaning::Entry) continue;
      paths.push_back(FullPath(base_, RecordedName(*format_, line, entry)));
      ++announced_;
    }
    if (!more) reader_.reset();
    doc.AnnouncePaths(std::move(paths));
  }

 private:
  static constexpr std::uint64_t kLeast = 4096;
  static constexpr std::uint64_t kMost = 2 * kLeast;

  const NameBase& base_;
  std::optional<ListLineReader> reader_;
  std::optional<ListFormat> format_;
  std::uint64_t announced_ = 0;
};

// The steps both readers share. Everything the read needs (the file, the
// line, the list file's folder and drive) is local, so a second read started
// from a pending message leaves this one alone.
bool ReadDigestList(DigestDocument& doc, const std::string& listPath, Reading reading,
                    bool updateMode) {
  // A copy: the caller may have passed a string of the document's own, which
  // a command run from a pending message could change.
  const std::string path = listPath;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    doc.Report().listOpenFailures++;
    doc.Front().InformationBox("Error opening " + path, doc.ApplicationTitle());
    return false;
  }
  const std::string fileTimestamp = ListFileTimestamp(doc, fd);
  ListLineReader reader(fd, ListBytes::Filtered);
  const std::optional<ListFormat> decided = DecideLayout(reader);
  if (!decided) {
    doc.Report().listOpenFailures++;
    doc.Front().InformationBox("Error opening " + path, doc.ApplicationTitle());
    return false;
  }
  const ListFormat format = *decided;
  if (format.digest != DigestKind::Md5) {
    // Read as MD5 lists, its lines would be garbage or nothing at all.
    doc.Report().listOpenFailures++;
    doc.Report().listsOfAnotherDigest++;
    doc.Front().InformationBox(path + " holds " + std::string(DigestDisplayName(format.digest)) +
                                   " digests; this version checks MD5 lists only",
                               doc.ApplicationTitle());
    return false;
  }

  const NameBase base = NameBaseOf(doc, path);
  DigestDocument::WorkScope work(doc);
  std::optional<PathsAhead> pathsAhead;
  if (reading == Reading::ProcessEveryFile && doc.Provider().WantsLookAhead()) {
    doc.AddToWorkTotal(PathsAhead::Count(path));
    pathsAhead.emplace(path, base);
  }
  std::uint64_t pathsProcessed = 0;

  ListLine read;
  const std::string& line = read.text;
  ListEntry entry;
  NotUnderstoodLines notUnderstood;
  std::uint64_t linesTaken = 0;
  bool more = true;
  while (more && !doc.CancelRequested()) {
    more = reader.ReadLine(read);
    const LineMeaning meaning = MeaningOf(format, read, entry);
    notUnderstood.Note(meaning != LineMeaning::NotUnderstood);
    if (meaning == LineMeaning::Comment) {
      ++linesTaken;
      doc.AddCommentLine(IsOwnLayout(format) ? line : ForeignComment(line));
      if (reading == Reading::ProcessEveryFile) doc.Front().ProcessPendingMessages();
      continue;
    }
    if (meaning == LineMeaning::Entry) {
      ++linesTaken;
      const std::string fullPath = FullPath(base, RecordedName(format, read, entry));
      const bool own = IsOwnLayout(format);
      if (reading == Reading::ProcessEveryFile) {
        if (pathsAhead) pathsAhead->Before(doc, pathsProcessed++);
        doc.ProcessFile(fullPath, own ? std::string(LineDigest(line)) : entry.digest, updateMode);
      } else {
        doc.StoreEntry(fullPath, own ? LineTimestamp(line) : std::string_view(fileTimestamp),
                       own ? LineDigest(line) : std::string_view(entry.digest));
      }
    }
    // The empty line met at the end of the file, like any line without a
    // path, is passed over all the same.
    doc.Front().ProcessPendingMessages();
  }

  // A read cancelled part-way does not make the list current: a later Save
  // would write the part that was read over the whole file.
  if (!doc.CancelRequested()) {
    doc.SetStatusText("Finished : " + path);
    doc.SetCurrentFile(path);
    doc.SetListLayout(format.layout);
    doc.SetSaveDialogFileName(doc.CurrentFile());
  }
  // Said also after a cancelled read: the lines were skipped all the same.
  if (notUnderstood.Count() > 0) {
    doc.Report().linesNotUnderstood += notUnderstood.Count();
    // Nothing at all taken from it: the list is no list of this program's.
    if (linesTaken == 0) doc.Report().listOpenFailures++;
    doc.Front().InformationBox(notUnderstood.Text(path), doc.ApplicationTitle());
  }
  return true;
}

}  // namespace

void DigestDocument::OpenDigestFile(const std::string& path, bool updateMode) {
  ReadDigestList(*this, path, Reading::ProcessEveryFile, updateMode);
}

bool DigestDocument::OpenDigestFileLessProcessing(const std::string& path) {
  return ReadDigestList(*this, path, Reading::LoadRecordedLines, false);
}

}  // namespace provendex
