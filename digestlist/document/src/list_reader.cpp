// Reading a digest-list file back into the document: OpenDigestFile
// re-digests every file the list names, OpenDigestFileLessProcessing only
// loads the recorded lines. The file's layout (the program's own, GNU or BSD)
// is decided from its content before its lines are handled.

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "provendex/damage_judgement.h"
#include "provendex/file_replacement.h"
#include "list_line_reader.h"
#include "list_reading.h"
#include "provendex/lists_ahead.h"
#include "provendex/list_lock.h"
#include "provendex/digest_document.h"
#include "provendex/list_digest_kind.h"
#include "provendex/list_layout.h"
#include "provendex/list_understanding.h"
#include "provendex/path_rules.h"
#include "provendex/internal/regular_file.h"

namespace provendex {
namespace {

enum class Reading { ProcessEveryFile, LoadRecordedLines };

std::string LocalTimestamp(const DigestDocument& doc, std::time_t moment) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  return doc.Settings().timestampFormat.Format(local);
}

// A GNU or BSD layout records no time: without a "# Recorded" line, its
// files are shown with the time the list file was last written.
std::string ListFileTimestamp(const DigestDocument& doc, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) info.st_mtime = 0;
  return LocalTimestamp(doc, info.st_mtime);
}

// The entries of a GNU or BSD list loaded without processing take the moment
// of its earliest "# Recorded" line, which wherever it stands says that
// their digests were taken no earlier. The list file's time says only that
// they were taken no later: a list that gained check records since was
// written after a file edited in between, and saved in the program's own
// layout such a line would call that edit damage.
void StampWithRecordedMoment(DigestDocument& doc, const std::vector<int>& storedLines, std::time_t recordedAt) {
  const std::string timestamp = LocalTimestamp(doc, recordedAt);
  for (const int index : storedLines) {
    const std::string_view line = doc.Line(index);
    const std::string path(LinePath(line));
    const std::string digest(LineDigest(line));
    doc.StoreEntry(path, timestamp, digest);
  }
}

// A comment of a GNU or BSD list, without the carriage return of a CR LF
// line end.
std::string ForeignComment(const std::string& text) {
  if (!text.empty() && text.back() == '\r') return text.substr(0, text.size() - 1);
  return text;
}

// Why a list of that kind cannot be read into the document; empty when it
// can.
std::string KindRefusal(const DigestDocument& doc, const std::string& path, DigestKind kind) {
  const std::string holds = path + " holds " + std::string(DigestDisplayName(kind)) + " digests";
  const std::optional<DigestAlgorithm> algorithm = AlgorithmOfKind(kind);
  if (!algorithm) return holds + ", which this version does not check";
  std::string reason;
  if (!DigestAlgorithmAvailable(*algorithm, reason)) {
    return holds + ", which this system's libcrypto does not compute (" + reason + ")";
  }
  if (kind != doc.ListDigestKind() && doc.HoldsDigestLines()) {
    return holds + " and the lines already open hold " + std::string(DigestDisplayName(doc.ListDigestKind())) +
           " digests; a list holds one kind";
  }
  return {};
}

// "photos.sums: not one of its 128-digit digests matched as SHA-512 ...":
// b2sum writes 128 digits too, and only the name tells them apart.
std::string MaybeBlake2bText(const std::string& path) {
  return path + ": not one of its 128-digit digests matched as SHA-512; if the list holds BLAKE2b digests, "
                "name it B2SUMS or *.b2 to check it as BLAKE2b";
}

// "could not read x.md5: Input/output error"
std::string ReadErrorText(const std::string& path, int error) {
  return "could not read " + path + ": " + std::strerror(error);
}

// "x.md5: the byte 0x1A on line 11 ends the list; what follows it was not
// read"
std::string EndedByEndOfFileByteText(const std::string& path, std::uint64_t line) {
  return path + ": the byte 0x1A on line " + std::to_string(line) +
         " ends the list; what follows it was not read";
}

// The number of paths the list names, counted by a read of its own that
// keeps none of them: the work total a progress display shows.
std::uint64_t CountEntries(const std::string& path, const DigestDocument::Options& options) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return 0;
  LockWholeFile(fd, /*exclusive=*/false, {.wait = true, .waiting = {}});
  ListLineReader reader(fd, ListBytes::Raw);
  const std::optional<ListFormat> format = DecideLayout(reader);
  if (!format) return 0;
  ListLine line;
  ListEntry entry;
  std::uint64_t count = 0;
  std::uint64_t place = 0;
  for (bool more = true; more;) {
    more = reader.ReadLine(line);
    if (MeaningOf(*format, line, entry) != LineMeaning::Entry) continue;
    if (!options.takesEntry || options.takesEntry(RecordedName(*format, line, entry), place)) ++count;
    ++place;
  }
  return count;
}

// One line of the list as read and taken apart.
struct ReadListLine {
  ListLine read;
  LineMeaning meaning = LineMeaning::Nothing;
  ListEntry entry;       // a GNU or BSD entry, taken apart
  std::string fullPath;  // an entry's path
};

// The lines of the list in order. For a provider that digests ahead, they
// are read a bounded window ahead of the line being handled, and the paths
// of the entries among them announced as they are read: the list is read
// once, and the provider's queue, and the memory the window takes, stay the
// same size however long the list is. The window's slots are used over and
// over, so their strings keep their storage from one line to the next.
class ListLines {
 public:
  // `announcedAhead`: what was announced for this list before its turn,
  // by `listsAhead`, which is kept going once this list is all announced.
  ListLines(ListLineReader& reader, const ListFormat& format, const NameBase& base, DigestDocument* announceTo,
            const DigestDocument::EntryFilter* takesEntry, ListsAhead* listsAhead = nullptr,
            ListsAhead::Announced announcedAhead = {})
      : reader_(reader),
        format_(format),
        base_(base),
        announceTo_(announceTo),
        takesEntry_(takesEntry),
        listsAhead_(announceTo != nullptr ? listsAhead : nullptr),
        announcedAhead_(std::move(announcedAhead)) {
    window_.resize(std::min(capacity_, kFirstWindowLines));
  }

  // The next line, valid until the next call; null once the line that ended
  // the file was given.
  const ReadListLine* Next() {
    // The slot given last is free again.
    if (given_) {
      head_ = (head_ + 1) % window_.size();
      --count_;
      given_ = false;
    }
    if (count_ == 0 || (announceTo_ != nullptr && entriesInWindow_ < kLeastEntriesAhead)) Fill();
    // Every entry of this list is announced: those of the next lists follow.
    if (ended_ && listsAhead_ != nullptr) listsAhead_->KeepAhead(*announceTo_, entriesInWindow_);
    if (count_ == 0) return nullptr;
    const ReadListLine& line = window_[head_];
    if (line.meaning == LineMeaning::Entry) --entriesInWindow_;
    given_ = true;
    return &line;
  }

 private:
  static constexpr std::size_t kWindowLines = 8192;
  // A short list, one of many a run may check, gets a short window: the
  // window grows as a longer list needs it.
  static constexpr std::size_t kFirstWindowLines = 256;
  static constexpr std::uint64_t kLeastEntriesAhead = kWindowLines / 2;

  void ReadInto(ReadListLine& line) {
    ended_ = !reader_.ReadLine(line.read);
    line.meaning = MeaningOf(format_, line.read, line.entry);
    if (line.meaning == LineMeaning::Entry && takesEntry_ != nullptr &&
        !(*takesEntry_)(RecordedName(format_, line.read, line.entry), entriesRead_++)) {
      line.meaning = LineMeaning::EntryOfAnotherShare;
    }
    if (line.meaning == LineMeaning::Entry) {
      ResolveRecordedPath(RecordedName(format_, line.read, line.entry), base_.directory, base_.drive, base_.rules,
                          line.fullPath);
    }
  }

  // Reads until the window is full or the file ends, and announces the
  // paths of the entries read.
  void Fill() {
    std::vector<std::string> paths;
    while (!ended_ && Room()) {
      ReadListLine& line = window_[(head_ + count_) % window_.size()];
      ReadInto(line);
      ++count_;
      if (line.meaning != LineMeaning::Entry) continue;
      ++entriesInWindow_;
      if (announceTo_ == nullptr || AnnouncedAhead(line.fullPath)) continue;
      paths.push_back(line.fullPath);
    }
    if (!paths.empty()) announceTo_->AnnouncePaths(std::move(paths));
  }

  // Whether the window has a free slot, after growing if it may.
  bool Room() {
    if (count_ < window_.size()) return true;
    if (window_.size() >= capacity_) return false;
    // The lines in order from the first slot, so that the new slots follow
    // the last line.
    std::rotate(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(head_), window_.end());
    head_ = 0;
    window_.resize(std::min(capacity_, 2 * window_.size()));
    return true;
  }

  // Whether `path` is the next of those announced for this list before its
  // turn. An entry other than that one (the list changed since) puts what
  // was announced ahead out of step: from here on every entry is announced
  // afresh, and the lists after this one are announced again behind it.
  bool AnnouncedAhead(const std::string& path) {
    if (!announcedAhead_.paths.empty() && announcedAhead_.paths.front() == path) {
      announcedAhead_.paths.pop_front();
      return true;
    }
    if (!announcedAhead_.paths.empty() || announcedAhead_.whole) {
      announcedAhead_ = {};
      if (listsAhead_ != nullptr) listsAhead_->Forget();
    }
    return false;
  }

  ListLineReader& reader_;
  const ListFormat& format_;
  const NameBase& base_;
  DigestDocument* const announceTo_;  // null: read one line at a time
  const DigestDocument::EntryFilter* const takesEntry_;  // null: every entry
  ListsAhead* const listsAhead_;  // null: the look-ahead ends with this list
  ListsAhead::Announced announcedAhead_;  // announced for this list and not yet read
  std::uint64_t entriesRead_ = 0;  // taken or not, the place of the next one
  const std::size_t capacity_ = announceTo_ != nullptr ? kWindowLines : 1;  // the most lines the window holds
  std::vector<ReadListLine> window_;  // a ring of count_ lines from head_
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool given_ = false;  // the line at head_ was given and is in use
  std::uint64_t entriesInWindow_ = 0;
  bool ended_ = false;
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
    doc.NoteListFileRead(path, -1);
    doc.Report().listOpenFailures++;
    doc.Front().InformationBox("Error opening " + path, doc.ApplicationTitle());
    return false;
  }
  // A rewrite in place holds the list's own lock while its bytes change: a
  // reader waits for it, and reads the old list or the new one whole.
  LockWholeFile(fd, /*exclusive=*/false, {.wait = true, .waiting = {}});
  doc.NoteListFileRead(path, fd);
  // The rewrite has ended: a backup still there was left by one that did not.
  const std::string backupNotice = LeftoverBackupNotice(path, path);
  if (!backupNotice.empty()) doc.Front().InformationBox(backupNotice, doc.ApplicationTitle());
  const std::string fileTimestamp = ListFileTimestamp(doc, fd);
  ListLineReader reader(fd, ListBytes::Raw);
  const std::optional<ListFormat> decided = DecideLayout(reader);
  if (!decided) {
    doc.Report().listOpenFailures++;
    if (reader.ReadError() != 0) {
      doc.Report().listsNotReadToEnd++;
      doc.Front().InformationBox(ReadErrorText(path, reader.ReadError()), doc.ApplicationTitle());
    } else {
      doc.Front().InformationBox("Error opening " + path, doc.ApplicationTitle());
    }
    return false;
  }
  const ListFormat format = WithKindNamedBy(path, *decided);
  if (const std::string refusal = KindRefusal(doc, path, format.digest); !refusal.empty()) {
    // Read as a list of another kind, its lines would all be garbage.
    doc.Report().listOpenFailures++;
    doc.Report().listsOfAnotherDigest++;
    doc.Front().InformationBox(refusal, doc.ApplicationTitle());
    return false;
  }
  doc.SetListDigestKind(format.digest);
  const std::uint64_t writtenBefore = doc.Report().linesWritten;
  const std::uint64_t changedBefore = doc.Report().changedLines;
  const std::uint64_t errorsBefore = doc.Report().errorLines;

  // A "# Recorded" line says that every entry of its list had its digest
  // taken no earlier than its moment, and a check calls a change made before
  // that moment damage. Lists read into one document keep that promise
  // together only when each of them made it: the entries of a list without
  // the line, or lines already in the window, may be older than another
  // list's moment, and an edit of theirs would be called damage once the
  // lists are saved as one. So unless both sides had the line (or the list
  // brought no entry), the lines go, and the lists put together only ever
  // say changed.
  const bool joinsOtherLines = doc.HoldsDigestLines();
  const bool othersRecorded = joinsOtherLines && HoldsRecordedLine(doc);

  const NameBase base = NameBaseOf(doc.Settings(), path);
  DigestDocument::WorkScope work(doc);
  const bool announce = reading == Reading::ProcessEveryFile && doc.Provider().WantsLookAhead();
  if (announce) doc.AddToWorkTotal(CountEntries(path, doc.Settings()));
  const auto& takesEntry = doc.Settings().takesEntry;
  ListsAhead* const listsAhead = announce ? doc.ReadsListsAhead() : nullptr;
  ListLines lines(reader, format, base, announce ? &doc : nullptr,
                  reading == Reading::ProcessEveryFile && takesEntry ? &takesEntry : nullptr, listsAhead,
                  listsAhead != nullptr ? listsAhead->Begin(path) : ListsAhead::Announced{});

  NotUnderstoodLines notUnderstood;
  std::uint64_t linesTaken = 0;
  std::uint64_t entriesTaken = 0;
  // The earliest "# Recorded" line of a GNU or BSD list vouches for all its
  // entries, wherever it stands: they are judged once the list is read.
  const std::size_t firstFinding = doc.CheckReportOfWork().findings.size();
  std::optional<std::time_t> recordedAt;
  std::vector<int> loadedForeignLines;  // restamped once the list's "# Recorded" moment is known
  while (!doc.CancelRequested()) {
    const ReadListLine* next = lines.Next();
    if (next == nullptr) break;
    const ReadListLine& item = *next;
    const std::string& line = item.read.text;
    notUnderstood.Note(item.meaning != LineMeaning::NotUnderstood);
    if (item.meaning == LineMeaning::Comment) {
      ++linesTaken;
      // Comments equal but for letter case are one comment in the program's
      // own layout; an md5sum list keeps each of its comments as it is.
      if (IsOwnLayout(format)) {
        doc.AddCommentLine(line);
      } else {
        doc.AppendCommentLine(ForeignComment(line));
        if (const auto moment = RecordedLineMoment(line); moment && (!recordedAt || *moment < *recordedAt)) {
          recordedAt = moment;
        }
      }
      if (reading == Reading::ProcessEveryFile) doc.Front().ProcessPendingMessages();
      continue;
    }
    if (item.meaning == LineMeaning::EntryOfAnotherShare) {
      ++linesTaken;
      ++doc.Report().entriesOfOtherShares;
    }
    if (item.meaning == LineMeaning::Entry) {
      ++linesTaken;
      ++entriesTaken;
      const bool own = IsOwnLayout(format);
      if (reading == Reading::ProcessEveryFile) {
        doc.ProcessFile(item.fullPath, own ? LineDigest(line) : std::string_view(item.entry.digest), updateMode,
                        own ? LineTimestamp(line) : std::string_view());
      } else if (own) {
        doc.StoreEntry(item.fullPath, LineTimestamp(line), LineDigest(line));
      } else {
        loadedForeignLines.push_back(doc.StoreEntry(item.fullPath, fileTimestamp, item.entry.digest));
      }
    }
    // The empty line met at the end of the file, like any line without a
    // path, is passed over all the same.
    doc.Front().ProcessPendingMessages();
  }

  if (reading == Reading::ProcessEveryFile && recordedAt && !doc.CancelRequested()) {
    doc.JudgeDamageSince(firstFinding, *recordedAt);
  }
  if (recordedAt) StampWithRecordedMoment(doc, loadedForeignLines, *recordedAt);
  if (joinsOtherLines && (recordedAt ? !othersRecorded : othersRecorded && entriesTaken > 0)) DropRecordedLines(doc);
  // A list not read to its end is never written back by a mode or verb:
  // what was not read would be lost from it.
  const bool readFailed = reader.ReadError() != 0;
  if (readFailed || reader.EndOfFileByteLine() != 0) doc.Report().listsNotReadToEnd++;
  // A read cancelled or failed part-way does not make the list current: a
  // later Save would write the part that was read over the whole file. One
  // that a 0x1A ended, as its layout says, does, and the window's person is
  // told what was left unread, as of lines not understood. Nor does a file
  // of which not one line was understood: it is no list, and a Save would
  // write an empty one over it.
  const bool nothingUnderstood = linesTaken == 0 && notUnderstood.Count() > 0;
  // Lines of files that could be read, and of those the ones that differ.
  const std::uint64_t unread = doc.Report().errorLines - errorsBefore;
  const std::uint64_t digested = doc.Report().linesWritten - writtenBefore - unread;
  const std::uint64_t mismatched = doc.Report().changedLines - changedBefore - unread;
  // Nor does one that may hold BLAKE2b digests read as SHA-512: a Save
  // would put SHA-512 digests in their place.
  const bool kindInDoubt = reading == Reading::ProcessEveryFile &&
                           DigestKindInDoubt(format.layout, format.digest, path, digested, mismatched);
  if (!doc.CancelRequested() && !readFailed && !nothingUnderstood && !kindInDoubt) {
    doc.SetStatusText("Finished : " + path);
    doc.SetCurrentFile(path);
    doc.SetListLayout(format.layout);
    doc.SetSaveDialogFileName(doc.CurrentFile());
  }
  // Said also after a cancelled read: the lines were skipped all the same.
  if (notUnderstood.Count() > 0) {
    doc.Report().linesNotUnderstood += notUnderstood.Count();
    // Nothing at all taken from it: the list is no list of this program's.
    if (nothingUnderstood) doc.Report().listOpenFailures++;
    doc.Front().InformationBox(notUnderstood.Text(path), doc.ApplicationTitle());
  }
  if (kindInDoubt) {
    doc.Report().listsOfDoubtfulKind++;
    doc.Front().InformationBox(MaybeBlake2bText(path), doc.ApplicationTitle());
  }
  if (readFailed) {
    doc.Report().listOpenFailures++;
    doc.Front().InformationBox(ReadErrorText(path, reader.ReadError()), doc.ApplicationTitle());
  } else if (reader.EndOfFileByteLine() != 0) {
    doc.Front().InformationBox(EndedByEndOfFileByteText(path, reader.EndOfFileByteLine()),
                               doc.ApplicationTitle());
  }
  return !readFailed;
}

}  // namespace

void DigestDocument::OpenDigestFile(const std::string& path, bool updateMode) {
  ReadDigestList(*this, path, Reading::ProcessEveryFile, updateMode);
}

bool DigestDocument::OpenDigestFileLessProcessing(const std::string& path) {
  return ReadDigestList(*this, path, Reading::LoadRecordedLines, false);
}

}  // namespace provendex
