// Writing the list out as a digest-list file, in the program's own layout or
// as md5sum writes it (GNU or BSD tag), with each path written relative to
// the file's folder wherever it can be.

#include <cstdlib>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provendex/file_replacement.h"
#include "provendex/list_file_state.h"
#include "provendex/list_lock.h"
#include "provendex/digest_document.h"
#include "provendex/list_layout.h"
#include "provendex/long_path.h"
#include "provendex/path_rules.h"

namespace provendex {
namespace {

// The save may have more to tell than success or failure: a backup left by
// an interrupted save, or why the list was left as it was.
void ShowNotice(DigestDocument& doc, FileReplacement& file) {
  const std::string notice = file.TakeNotice();
  if (!notice.empty()) doc.Front().InformationBox(notice, doc.ApplicationTitle());
}

// Whether a written line reads back as itself. A line feed or carriage
// return would split or change it and a NUL would cut it short; a longer
// line would not be read at all. In the program's own layout 0x1A would end
// the file there; a GNU or BSD list is read as md5sum reads it, where 0x1A
// is a byte like any other. Every byte is looked at without branching, which
// the compiler vectorises.
bool Storable(std::string_view line, ListLayout layout) {
  if (line.size() > kLongestListLine) return false;
  // Outside the program's own layout the test for a line feed stands in for it.
  const char endOfFileByte = layout == ListLayout::Provendex ? '\x1A' : '\n';
  bool special = false;
  for (const char c : line) special |= c == '\n' || c == '\r' || c == endOfFileByte || c == '\0';
  return !special;
}

// A line as the person sees it in a message: control bytes spelled out, a
// very long one cut short.
std::string Shown(std::string_view line) {
  constexpr std::size_t kLongestShown = 200;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : line.substr(0, kLongestShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  if (line.size() > kLongestShown) shown += "...";
  return shown;
}

// What a write left out of the list file.
struct Omissions {
  std::uint64_t notStored = 0;           // lines the layout cannot hold
  std::vector<std::string> shown;        // the first few of them, as shown
  std::uint64_t notReadable = 0;         // GNU and BSD: files with the error text
  std::uint64_t keptRecorded = 0;        // of those, written with the digest recorded before
};

constexpr std::size_t kLinesShown = 5;

void NoteNotStored(Omissions& omissions, std::string_view shownPart) {
  if (omissions.shown.size() < kLinesShown) omissions.shown.push_back(Shown(shownPart));
  ++omissions.notStored;
}

// What the person is told about the lines a save left out: how many, the
// first few (the path of a digest line, a comment whole), and why.
std::string NotStoredText(const std::string& path, ListLayout layout, DigestKind kind, const Omissions& omissions) {
  const std::uint64_t count = omissions.notStored;
  std::string text = path + ": " + std::to_string(count) +
                     (count == 1 ? " line was not stored, as a list file cannot hold it:"
                                 : " lines were not stored, as a list file cannot hold them:");
  for (const std::string& line : omissions.shown) text += "\n" + line;
  if (count > omissions.shown.size()) text += "\nand " + std::to_string(count - omissions.shown.size()) + " more";
  const std::string longest = std::to_string(kLongestListLine);
  if (layout != ListLayout::Provendex) {
    return text + "\nIn an md5sum list a name may not hold a NUL, a digest must be " +
           std::to_string(DigestHexLength(kind)) + " hexadecimal digits, "
                  "and a line may not be longer than " + longest + " characters.";
  }
  return text + "\nA name in a list file may not hold a line feed, a carriage return or the byte 0x1A, "
                "a digest line must have the columns of the layout, and a line may not be longer than " +
         longest + " characters.";
}

std::string NotReadableText(const std::string& path, std::uint64_t count) {
  return path + ": " + std::to_string(count) +
         (count == 1 ? " file could not be read and is not in the list"
                     : " files could not be read and are not in the list");
}

std::string KeptRecordedText(const std::string& path, std::uint64_t count) {
  return path + ": " + std::to_string(count) +
         (count == 1 ? " file could not be read; the digest recorded for it is kept"
                     : " files could not be read; the digests recorded for them are kept");
}

// Where written paths are made relative to.
struct WriteBase {
  std::string folder;
  std::string drive;
  PathRules rules;
};

// A digest line of the list as a GNU or BSD line, or nothing (and why, in
// `omissions`) when that layout cannot hold it.
std::optional<std::string> ForeignLine(const DigestDocument& doc, std::string_view line, ListLayout layout,
                                       const WriteBase& base, Omissions& omissions) {
  std::string_view digest = LineDigest(line);
  if (IsErrorDigest(digest)) {
    // These layouts have no error text: the digest recorded before keeps
    // the file's record, where there is one.
    digest = doc.RecordedDigestOfUnreadFile(LinePath(line));
    if (digest.empty()) {
      ++omissions.notReadable;
      return std::nullopt;
    }
    ++omissions.keptRecorded;
  }
  const std::string name = WrittenPath(LinePath(line), base.folder, base.drive, base.rules);
  const DigestKind kind = doc.ListDigestKind();
  std::optional<std::string> written;
  if (digest.size() == DigestHexLength(kind)) {
    written = layout == ListLayout::Bsd ? FormatBsdLine(kind, digest, name) : FormatGnuLine(digest, name);
  }
  if (!written || written->size() > kLongestListLine) {
    NoteNotStored(omissions, LinePath(line));
    return std::nullopt;
  }
  return written;
}

// Hands every line the layout can hold, with its line end, to `write`.
bool WriteLines(const DigestDocument& doc, ListLayout layout, const WriteBase& base,
                const std::function<bool(std::string_view)>& write, Omissions& omissions) {
  constexpr std::size_t kColumnsBeforePath = kPathColumn - 1;
  // md5sum writes line feeds alone; the program's own lists end in CR LF.
  const std::string_view lineEnd = layout == ListLayout::Provendex ? "\r\n" : "\n";
  std::string text;
  for (int index = 0; index < doc.Count(); ++index) {
    const std::string_view line = doc.Line(index);
    text.clear();
    if (IsCommentLine(line)) {
      text.append(line);
    } else if (layout != ListLayout::Provendex) {
      std::optional<std::string> written = ForeignLine(doc, line, layout, base, omissions);
      if (!written) continue;
      text = std::move(*written);
    } else if (!HasProvendexLayout(line)) {
      // Its columns would not read back as a digest line (a timestamp text
      // given to StoreEntry that no locale writes): the reading would not
      // understand it.
      NoteNotStored(omissions, LinePath(line));
      continue;
    } else {
      text.append(line, 0, kColumnsBeforePath);
      text.append(WrittenPath(LinePath(line), base.folder, base.drive, base.rules));
    }
    // An escaped GNU or BSD line holds no line break; any other line must
    // hold none of itself.
    if (!Storable(text, layout)) {
      NoteNotStored(omissions, IsCommentLine(line) ? line : LinePath(line));
      continue;
    }
    text.append(lineEnd);
    if (!write(text)) return false;
  }
  return true;
}

void TellOmissions(DigestDocument& doc, const std::string& path, ListLayout layout, const Omissions& omissions) {
  const DigestKind kind = doc.ListDigestKind();
  if (omissions.keptRecorded > 0) {
    doc.Front().InformationBox(KeptRecordedText(path, omissions.keptRecorded), doc.ApplicationTitle());
  }
  if (omissions.notReadable > 0) {
    doc.Report().linesNotStored += omissions.notReadable;
    doc.Front().InformationBox(NotReadableText(path, omissions.notReadable), doc.ApplicationTitle());
  }
  if (omissions.notStored > 0) {
    doc.Report().linesNotStored += omissions.notStored;
    doc.Front().InformationBox(NotStoredText(path, layout, kind, omissions), doc.ApplicationTitle());
  }
}

// The file the writers' lock is kept beside: the list a symbolic link leads
// to, so that every name of one list shares one lock.
std::string LockedTarget(const std::string& path) {
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  return target;
}

// Without a person to ask, a writer waits for another one, and says so once;
// the window does not wait.
LockWait WaitingForWriters(DigestDocument& doc, const std::string& path, bool wait) {
  return {wait, [&doc, path] {
            doc.Front().InformationBox(path + " is being written by another process; waiting for it to finish.",
                                       doc.ApplicationTitle());
          }};
}

// The program's own layout has a digest column of 32 digits: MD5 only.
std::string OwnLayoutRefusal(DigestKind kind) {
  return std::string(DigestDisplayName(kind)) +
         " digests cannot be written in the program's own layout, which holds MD5 digests only; "
         "nothing was written.";
}

WriteBase WriteBaseOf(const std::string& basePath, PathRules rules) {
  std::string folder = DirectoryPart(basePath, rules);
  // The drive of the list's own path, as the reader takes it: for a list
  // directly below a server name ("\\srv\x.md5") that of its folder would
  // differ, and a path written against it would read back as another.
  std::string drive = DrivePart(basePath, rules);
  return {std::move(folder), std::move(drive), rules};
}

}  // namespace

bool DigestDocument::FailSave(std::string cause, bool writeProtection) {
  saveFailureCause_ = std::move(cause);
  saveFailedForWriteProtection_ = writeProtection;
  return false;
}

bool DigestDocument::LockListForUpdate(const std::string& path) {
  UnlockList();
  auto lock = std::make_unique<WritersLock>();
  switch (lock->Take(LockedTarget(path), WaitingForWriters(*this, path, NobodyToAnswer()))) {
    case WritersLock::Outcome::Busy:
      Front().InformationBox(path + " is being written by another process; it was left as it was.",
                             ApplicationTitle());
      return false;
    case WritersLock::Outcome::Failed:
      Front().InformationBox(path + " cannot be written: " + lock->Problem() + "; it was left as it was.",
                             ApplicationTitle());
      return false;
    default:
      break;
  }
  if (!lock->LockFile().empty()) {
    heldLockFile_ = lock->LockFile();
    ToLongPathName(heldLockFile_);
  }
  writersLock_ = std::move(lock);
  lockedList_ = path;
  listSeen_ = std::make_unique<ListFileState>(ListFileState::Of(path));
  return true;
}

void DigestDocument::UnlockList() {
  writersLock_.reset();
  lockedList_.clear();
  heldLockFile_.clear();
}

void DigestDocument::NoteListFileRead(const std::string& path, int fd) {
  listSeen_ = std::make_unique<ListFileState>(ListFileState::Of(path, fd));
}

bool DigestDocument::MaySaveOver(const std::string& path, FileReplacement& file) {
  if (!listSeen_ || listSeen_->path != path || listSeen_->SameAs(ListFileState::Of(path))) return true;
  // Written anew, but with these very bytes: saving over it loses nothing.
  if (file.NewContentEquals(path)) return true;
  return Asker().QuestionBox("The list was changed by another program since it was opened. Save over it?",
                             ApplicationTitle(), /*questionIcon=*/true);
}

bool DigestDocument::SaveDigestList(const std::string& path, const std::string& basePath,
                                    bool clearMarkers) {
  saveFailureCause_.clear();
  saveFailedForWriteProtection_ = false;
  // Before anything is opened: the batch mode clears the markers even when
  // the file then cannot be written.
  if (clearMarkers) ClearAllMarkers();
  if (listLayout_ == ListLayout::Provendex && listDigest_ != DigestKind::Md5) {
    return FailSave(OwnLayoutRefusal(listDigest_));
  }

  // Lists read against a base folder are written against it too, so that
  // their names keep the form they had.
  const std::string baseFolder = AsDirectoryPart(options_.listBaseFolder, options_.pathRules);
  const std::string& base = !basePath.empty() ? basePath : !baseFolder.empty() ? baseFolder : path;
  const WriteBase writeBase = WriteBaseOf(base, options_.pathRules);

  // One writer at a time: the lock held for the whole update, or one taken
  // for this save alone.
  WritersLock lockForThisSave;
  if (!writersLock_ || lockedList_ != path) {
    switch (lockForThisSave.Take(LockedTarget(path), WaitingForWriters(*this, path, NobodyToAnswer()))) {
      case WritersLock::Outcome::Busy:
        return FailSave("It is being written by another process; nothing was written.");
      case WritersLock::Outcome::Failed:
        return FailSave("It cannot be written: " + lockForThisSave.Problem() + "; the list was left as it was.");
      default:
        break;
    }
  }

  FileReplacement file(path);
  file.SetRewriteWait({NobodyToAnswer(), [&] {
                         Front().InformationBox(path + " is being read by another process; waiting for it to finish.",
                                                ApplicationTitle());
                       }});
  const auto failed = [&] { return FailSave(file.FailureCause(), file.FailedForWriteProtection()); };
  const bool begun = file.Begin();
  ShowNotice(*this, file);
  if (!begun) return failed();

  Omissions omissions;
  const auto append = [&file](std::string_view text) { return file.Append(text); };
  if (!WriteLines(*this, listLayout_, writeBase, append, omissions)) return failed();
  // As late as can be: another program may have written the list since it
  // was read, and its lines would be lost under these.
  if (!MaySaveOver(path, file)) return FailSave("It changed on disk since it was read; nothing was written.");
  const bool saved = file.Commit();
  ShowNotice(*this, file);
  if (!saved) return failed();
  // The list read is now the one just saved. (A save with a base path of its
  // own writes a copy of the list, the list digest's temporary file.)
  if (basePath.empty() && listSeen_ && listSeen_->path == path) {
    listSeen_ = std::make_unique<ListFileState>(ListFileState::Of(path));
  }
  TellOmissions(*this, path, listLayout_, omissions);
  return true;
}

bool DigestDocument::WriteDigestList(ListLayout layout, const std::string& basePath, const std::string& shownName,
                                     const std::function<bool(std::string_view)>& write) {
  if (layout == ListLayout::Provendex && listDigest_ != DigestKind::Md5) {
    Front().InformationBox(shownName + ": " + OwnLayoutRefusal(listDigest_), ApplicationTitle());
    return false;
  }
  Omissions omissions;
  const bool written = WriteLines(*this, layout, WriteBaseOf(basePath, options_.pathRules), write, omissions);
  TellOmissions(*this, shownName, layout, omissions);
  return written;
}

}  // namespace provendex
