// The digest list: the program's document. An ordered list of text lines,
// each a digest line or a comment line, with a selection flag per line, the
// current list file, the status text and the caption. Both front ends own one
// and show it; every file enters it through ProcessFile.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "provendex/check_report.h"
#include "provendex/digest_provider.h"
#include "provendex/front_end.h"
#include "provendex/line_layout.h"
#include "provendex/list_layout.h"
#include "provendex/list_observer.h"
#include "provendex/path_rules.h"
#include "provendex/timestamp.h"
#include "provendex/tree_walker.h"
#include "provendex/unlisted_folders.h"

namespace provendex {

inline constexpr std::string_view kApplicationTitle = "Provendex";

template <typename Keying>
class LineIndex;
struct PathKeying;
struct CommentKeying;
class LineStore;
class RecordedEntries;
class FolderLookAhead;
class WritersLock;
struct ListFileState;
class FileReplacement;
class ListsAhead;

// Raised when the list can take no further line.
class ListInsertError : public std::runtime_error {
 public:
  ListInsertError() : std::runtime_error("Unable to insert a line") {}
};

// Raised when the program runs short of file descriptors or memory while
// it reads files. That is no fact about any file: the run stops there, and
// no list is written back from it.
class ShortOfResourcesError : public std::runtime_error {
 public:
  explicit ShortOfResourcesError(const std::string& reason)
      : std::runtime_error("the work was stopped: " + reason + "; no list was written") {}
};

// What a run wrote, for a front end that reports it (the exit status of the
// command-line tool).
struct RunReport {
  std::uint64_t linesWritten = 0;    // digest lines written by ProcessFile
  std::uint64_t changedLines = 0;    // of those, written with "*"
  std::uint64_t errorLines = 0;      // of those, written with the error text
  // Lists that could not be opened, that hold digests of another kind, or
  // from which not one line was understood.
  std::uint64_t listOpenFailures = 0;
  // Of those, the lists refused for their digest kind (one not computed
  // here, or another kind than the lines already open): never written back.
  std::uint64_t listsOfAnotherDigest = 0;
  std::uint64_t listSaveFailures = 0;  // a batch write-back refused counts here too
  // Non-empty lines of list files read that were neither a comment line nor
  // a digest line with a path, or longer than kLongestListLine.
  std::uint64_t linesNotUnderstood = 0;
  // Entries understood and passed over, as Options::takesEntry declined them.
  std::uint64_t entriesOfOtherShares = 0;
  // Lines a save left out because a list file cannot hold them.
  std::uint64_t linesNotStored = 0;
  // Lists whose reading stopped before their last byte: a read failed (such
  // a list is also counted in listOpenFailures), or a 0x1A ended a list of
  // the program's own layout with more after it. They are never written
  // back.
  std::uint64_t listsNotReadToEnd = 0;
  // Lists of 128-digit digests, named for no kind, of which not one matched
  // as SHA-512: they may hold BLAKE2b digests, which a write-back would
  // replace with SHA-512 ones. They are never written back.
  std::uint64_t listsOfDoubtfulKind = 0;
  // Every folder a walk could not list, in the order met; the files below
  // them are in no line.
  std::vector<UnlistedFolder> unlistedFolders;
};

class DigestDocument {
 public:
  using EntryFilter = std::function<bool(std::string_view recordedName, std::uint64_t place)>;
  struct Options {
    TimestampFormat timestampFormat = TimestampFormat::FromEnvironment();
    LocalClock clock = SystemLocalTime;
    PathRules pathRules = NativePathRules();
    // The most lines the list takes; past it, appending fails as when memory
    // runs out.
    std::size_t lineLimit = SIZE_MAX;
    // When not empty, the folder that relative names in every list read are
    // resolved against, in place of the list file's own folder (lists
    // written somewhere else, such as those naming files below "/"); a save
    // with no base path of its own writes names relative to it too.
    std::string listBaseFolder;
    // When set, consulted for every entry a list read with processing names,
    // in the order of the lines, with the name as the list records it and
    // the entry's place among the list's entries (from 0): an entry it
    // declines is passed over as if the line were not there (not digested,
    // not announced, not counted). A share of the entries. A pass that counts
    // the entries ahead consults it too: each pass starts again at place 0,
    // and the answer must not change from one pass to the next.
    EntryFilter takesEntry;
  };

  // With a plain FrontEnd there is nobody to ask: every question is answered
  // No, every dialog is cancelled and no window is closed.
  explicit DigestDocument(FrontEnd& frontEnd);
  DigestDocument(FrontEnd& frontEnd, Options options);
  explicit DigestDocument(InteractiveFrontEnd& frontEnd);
  DigestDocument(InteractiveFrontEnd& frontEnd, Options options);
  ~DigestDocument();
  DigestDocument(const DigestDocument&) = delete;
  DigestDocument& operator=(const DigestDocument&) = delete;

  // --- Collaborators -------------------------------------------------------
  FrontEnd& Front() { return frontEnd_; }
  PersonAsker& Asker() { return *asker_; }
  void SetObserver(ListObserver* observer) { observer_ = observer; }
  // The document does not own the provider; nullptr restores FileDigest. A
  // provider serves one document at a time: the document gives it its
  // waiting hook.
  void SetDigestProvider(DigestProvider* provider);
  DigestProvider& Provider() { return *provider_; }
  TQelTreeWalker& TreeWalker() { return treeWalker_; }
  // The lists of a run, of which this document reads one: once the list it
  // reads is all announced to the provider, the next lists' entries are
  // announced behind it. Not owned; nullptr (the default): none.
  void SetListsAhead(ListsAhead* lists) { listsAhead_ = lists; }
  ListsAhead* ReadsListsAhead() const { return listsAhead_; }
  const Options& Settings() const { return options_; }

  // --- The list --------------------------------------------------------------
  int Count() const;
  // The text of a line. Most lines are kept taken apart and made afresh
  // when asked for: the text is valid until the next call of Line or the
  // list next changes. Copy it to keep it longer.
  std::string_view Line(int index) const;
  bool Selected(int index) const { return selected_[static_cast<std::size_t>(index)] != 0; }
  void SetSelected(int index, bool selected);
  int SelectedCount() const { return selectedCount_; }
  // Deletes one line; the following lines move up and keep their flags.
  void DeleteLine(int index);
  // Deletes every selected line in one pass; the others keep their order.
  void DeleteSelectedLines();
  // Removes every line (Remove All, the question before Open).
  void Clear();
  // Every line followed by CR LF; empty for an empty list.
  std::string WholeText() const;

  // --- State shown by the window ---------------------------------------------
  const std::string& CurrentFile() const { return currentFile_; }
  const std::string& StatusText() const { return statusText_; }
  void SetStatusText(std::string text);
  // The same as SetStatusText(prefix + rest), made in the text's own storage.
  void SetStatusText(std::string_view prefix, std::string_view rest);
  const std::string& Caption() const { return caption_; }
  // Always equal to the caption once SetCurrentFile has run.
  const std::string& ApplicationTitle() const { return applicationTitle_; }
  // The file name the save dialog offers; set after each list file read.
  const std::string& SaveDialogFileName() const { return saveDialogFileName_; }
  void SetSaveDialogFileName(std::string name) { saveDialogFileName_ = std::move(name); }
  // The layout SaveDigestList writes: that of the list file last read and
  // made current, or the one Save As chose. With no current file (at start,
  // after Close) it is the program's own.
  ListLayout CurrentListLayout() const { return listLayout_; }
  // The earliest moment a "# Recorded" comment line names: when every line
  // of a list in another layout than the program's own, whose lines carry no
  // time of their own, had its digest taken at the latest. None without such
  // a line. Kept until a comment line changes.
  std::optional<std::time_t> EarliestRecordedLineMoment() const;
  void SetListLayout(ListLayout layout) { listLayout_ = layout; }
  // The kind of digest the lines hold and new lines get: that of the list
  // file read into a document that held no digest line, or the one set. MD5
  // at start and with no current file. Only MD5 can be written in the
  // program's own layout.
  DigestKind ListDigestKind() const { return listDigest_; }
  // The provider computes that kind from now on. A kind this program does
  // not compute (SHA-224, SHA-384) is never set.
  void SetListDigestKind(DigestKind kind);
  // Whether a line holds a digest, not only a comment.
  bool HoldsDigestLines() const;

  RunReport& Report() { return report_; }
  // What the running piece of work found, or the last one once it ended;
  // started afresh when the next one begins.
  CheckReport& CheckReportOfWork() { return checkReport_; }
  const CheckReport& CheckReportOfWork() const { return checkReport_; }

  // The number n of the next temporary name "TMP<n>.$$$" to try: a counter
  // for the document's whole life, 0 at start, incremented before each try,
  // 65535 followed by 1.
  unsigned NextTemporaryNumber();

  // --- Operations on the list -------------------------------------------------
  // `recordedAt` is the timestamp text of the line that recorded
  // `expectedDigest` in the program's own layout, where there is one: a
  // file that differs and was not modified since is damaged.
  void ProcessFile(const std::string& path, std::string_view expectedDigest, bool updateMode,
                   std::string_view recordedAt = {});
  int FindEntry(std::string_view path);
  // Returns the index of the line that holds the entry.
  int StoreEntry(const std::string& path, std::string_view timestampText,
                 std::string_view digestText);
  void AddCommentLine(const std::string& text);
  // Appends the comment line and selects it, also when an equal one is in
  // the list already: an md5sum list keeps every comment it has.
  void AppendCommentLine(const std::string& text);
  void ReprocessEntry(int index, bool updateMode);
  void ReprocessAll(bool updateMode);
  void ClearMarker(int index);
  void ClearAllMarkers();
  void DeselectAll();
  void SetCurrentFile(const std::string& path);
  void CloseCurrentFile();
  void TreeWalkerFileFound(TQelTreeWalker& sender, const std::string& path);
  // A file, in its long form, that walks below folders pass over: the list
  // being recorded, whose digest changes with every save of it. Empty: none.
  void SetFileLeftOutOfWalks(std::string longPath) { fileLeftOutOfWalks_ = std::move(longPath); }
  // Keeps the folder in the run's report and tells the front end.
  void TreeWalkerFolderNotListed(TQelTreeWalker& sender, const std::string& path, int errorNumber);

  // What a line held before its file could not be read, or was read and
  // found to differ from it (a file that may be judged damaged once the
  // whole list is read): the digest, and the timestamp text that went with
  // it (empty where none did: a digest given for a file with no line, from
  // a list of a layout without timestamps). Nothing for any other file
  // (new, unchanged, or unread already before). Both views are valid until
  // the next call or change to the list.
  struct RecordedEntry {
    std::string_view digest;
    std::string_view timestamp;
  };
  std::optional<RecordedEntry> RecordedEntryOf(std::string_view path) const;
  // The digest of RecordedEntryOf, for a layout with no error text to
  // write in its place; empty when there is none.
  std::string_view RecordedDigestOfUnreadFile(std::string_view path) const;

  // A GNU or BSD list records no time per line; its "# Recorded" line says
  // when its digests were taken at the earliest (RecordedLine). The changed
  // files of the findings from `firstFinding` on that were not modified
  // since `recordedAt` are made damaged: the list reader calls this once it
  // has read such a list with that line.
  void JudgeDamageSince(std::size_t firstFinding, std::time_t recordedAt);

  // --- List files --------------------------------------------------------------
  void OpenDigestFile(const std::string& path, bool updateMode);
  bool OpenDigestFileLessProcessing(const std::string& path);
  // Writes in CurrentListLayout(); the layout of a GNU or BSD list has no
  // marker, timestamp or error text, so lines of files that could not be
  // read are left out of it, and said to be.
  bool SaveDigestList(const std::string& path, const std::string& basePath, bool clearMarkers);
  // The list as a list file of `layout` at `basePath` would hold it, handed
  // line by line, each with its line end, to `write` (false stops it; the
  // result is then false). Lines the layout cannot hold are left out and
  // told, as a save tells them; `shownName` names the output in that message.
  bool WriteDigestList(ListLayout layout, const std::string& basePath, const std::string& shownName,
                       const std::function<bool(std::string_view)>& write);
  // Why the last SaveDigestList failed and what became of the file, as one
  // sentence ("No space left on device; the list was left as it was.");
  // empty after a save that succeeded.
  const std::string& SaveFailureCause() const { return saveFailureCause_; }
  // Whether that failure was from write protection (a read-only file or
  // file system, a folder this user may not change, a missing folder).
  bool SaveFailedForWriteProtection() const { return saveFailedForWriteProtection_; }

  // --- One writer at a time ------------------------------------------------
  // Takes the writers' lock of the list file at `path` for a whole read,
  // change and save of it, and notes the file as it is, so that the save can
  // tell whether another program changed it meanwhile (as a read of the list
  // does; a document that only ever saved a list does not ask). Without a person to
  // ask it waits for another writer to finish, telling the front end once;
  // with one it does not wait. False, told, when it is not held. A save
  // without it takes the lock for the save alone.
  bool LockListForUpdate(const std::string& path);
  void UnlockList();
  // The lock file of the list locked, in its long form, while it is held:
  // no file of any collection, so walks pass over it. Empty when none.
  const std::string& HeldLockFile() const { return heldLockFile_; }
  // For the list reader: the list file at `path` was read from the open
  // file `fd` (or, with -1, could not be opened). A later save to `path`
  // replaces it only while it is still that file.
  void NoteListFileRead(const std::string& path, int fd);

  // --- Work that takes long ------------------------------------------------------
  // A piece of work seen by the person as one: a command, a drop, the command
  // line. The outermost scope tells the front end that work started and
  // ended, and ends a cancelled run; operations open their own scope, so one
  // operation called alone is a piece of work too.
  class WorkScope {
   public:
    explicit WorkScope(DigestDocument& doc);
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;
   private:
    DigestDocument& doc_;
  };
  // Asks the running work to stop: lines written stay, nothing is
  // half-written, a walk ends through the walker's Abort, and a file still
  // being read when the provider next waits is left unread, with no line.
  void RequestCancel() { cancelRequested_ = true; }
  bool CancelRequested() const { return cancelRequested_; }
  bool Working() const { return workDepth_ > 0; }
  const WorkProgress& Progress() const { return progress_; }
  // Adds to the total of files the running work will process; their size is
  // not known, so the work's byte total is not either.
  void AddToWorkTotal(std::uint64_t files) {
    progress_.filesTotal += files;
    workSizeKnown_ = false;
    progress_.bytesTotal = 0;
  }
  // Tells the provider which paths come next when it digests ahead (the
  // paths as given; they are put in their long form here).
  void AnnouncePaths(std::vector<std::string> paths);
  // Before files are processed one by one: adds those of `paths` that are
  // not folders, and their size, to the work total and announces them (a
  // folder counts and announces its own files when it is walked).
  void ExpectFiles(std::vector<std::string> paths);

  // The timestamp text of the present moment.
  // The text of the current local time in the list's format, made afresh
  // at most once a second of the clock; valid until the next call.
  const std::string& TimestampNow() const;

 private:
  DigestDocument(FrontEnd& frontEnd, PersonAsker* asker, Options options);
  void AppendLine(std::string_view text);
  void ProcessFolder(const std::string& path, const std::string& longPath);
  // ProcessFolder's walk for a provider that digests ahead: the walk both
  // announces the files and, a bounded number of files behind, writes their lines.
  void WalkAnnouncingAhead(const std::string& path);
  // What the walker reports goes to the look-ahead of the walk under way, if any.
  void WalkerFileFound(TQelTreeWalker& sender, const std::string& path);
  void WalkerFolderNotListed(TQelTreeWalker& sender, const std::string& path, int errorNumber);
  // ProcessFile's work on a path in its long form. A path known to name no
  // folder is digested; with `mayBeFolder`, one that cannot be read and turns
  // out to be a folder is walked instead.
  void ProcessLongFile(const std::string& longPath, std::string_view expectedDigest, bool mayBeFolder,
                       std::string_view recordedAt);
  // Whether `longPath` is a name the list records, or one given with a
  // recorded digest: a file, whatever it is now. Such a name is never walked.
  bool Recorded(const std::string& longPath, std::string_view expectedDigest) {
    return !expectedDigest.empty() || FindEntry(longPath) != -1;
  }
  void AnnounceLongPaths(std::vector<std::string> paths);
  // The provider drops what it was told ahead, and the lists ahead forget
  // what they announced.
  void DropWorkAhead();
  // Whether the digest was recorded (at the timestamp text `recordedAt`, or
  // else at that of the line at `index` in the program's own layout) at a
  // moment no earlier than the file's last modification: its content then
  // changed without an edit.
  std::optional<DamageFacts> RecordedBeforeAnyModification(const std::string& longPath, int index,
                                                           std::string_view recordedAt) const;
  void ForgetRecordedLineMoment() { recordedLineMoment_.reset(); }
  // What the line of a file just processed keeps of what was recorded for
  // it, for RecordedEntryOf: kNoRecordedDigest once the file was read and
  // found unchanged, kKeepsRecordedDigest where it keeps what it had, else
  // the place of the entry stored now. Called before the line is written
  // (`index`: its line, or -1 for a new one), given to
  // SetRecordedDigestOfLine after.
  static constexpr std::uint32_t kNoRecordedDigest = 0;
  static constexpr std::uint32_t kKeepsRecordedDigest = UINT32_MAX;
  std::uint32_t NoteRecordedDigest(bool digested, bool differs, int index, std::string_view expectedDigest,
                                   std::string_view recordedAt);
  void SetRecordedDigestOfLine(int index, std::uint32_t recorded);
  void NoteFileDone();
  void ReplaceLine(int index, std::string_view text);
  // Lines were removed: both indexes are rebuilt when next asked.
  void InvalidateIndexes();
  // No person is there to answer: the command-line tool, which waits for
  // another writer where the window would not.
  bool NobodyToAnswer() const { return nobodyToAsk_ != nullptr; }
  // Whether the save to `path` may go ahead: the file is as it was read, the
  // new content is what it holds, or the person says to save over it.
  bool MaySaveOver(const std::string& path, FileReplacement& file);
  bool FailSave(std::string cause, bool writeProtection = false);

  FrontEnd& frontEnd_;
  std::unique_ptr<PersonAsker> nobodyToAsk_;  // only when no asker was given
  PersonAsker* asker_;
  Options options_;
  ListObserver* observer_ = nullptr;
  FileDigestProvider fileDigestProvider_;
  DigestProvider* provider_ = &fileDigestProvider_;
  TQelTreeWalker treeWalker_;
  ListsAhead* listsAhead_ = nullptr;

  std::unique_ptr<LineStore> lines_;
  std::vector<unsigned char> selected_;
  int selectedCount_ = 0;
  std::unique_ptr<LineIndex<PathKeying>> index_;
  std::unique_ptr<LineIndex<CommentKeying>> commentIndex_;

  std::string currentFile_;
  std::string statusText_ = "Right click in list for menu";
  std::string caption_{kApplicationTitle};
  std::string applicationTitle_{kApplicationTitle};
  std::string saveDialogFileName_;
  ListLayout listLayout_ = ListLayout::Provendex;
  DigestKind listDigest_ = DigestKind::Md5;
  RunReport report_;
  CheckReport checkReport_;
  std::chrono::steady_clock::time_point workStartedAt_{};
  unsigned temporaryNumber_ = 0;
  // The last timestamp text made, and the moment it shows.
  mutable std::tm timestampMoment_{};
  // With the system clock, the second the text was made for: the clock is
  // read through time(), and the local time worked out only when it moves.
  mutable std::time_t timestampSecond_ = -1;
  mutable std::string timestampText_;
  // The digest line being stored, made here just before it is stored, so
  // that its storage serves one line after another.
  std::string lineBeingWritten_;

  bool walkInLongForm_ = false;
  FolderLookAhead* folderAhead_ = nullptr;  // the innermost walk's, while it walks
  std::string fileLeftOutOfWalks_;
  // For each line now holding the error text or a digest that differs from
  // the one recorded before: the place of what was recorded in
  // recordedEntries_ + 1; 0 for every other line. Kept beside the lines, in
  // step with them, and empty while no line has one: a list of missing
  // files keeps each path once, in its line.
  std::vector<std::uint32_t> recordedOfLine_;
  std::unique_ptr<RecordedEntries> recordedEntries_;
  mutable std::string recordedDigestShown_;  // the digest RecordedEntryOf gave last
  std::unique_ptr<WritersLock> writersLock_;  // with lockedList_, while LockListForUpdate holds it
  std::string lockedList_;
  std::string heldLockFile_;
  std::unique_ptr<ListFileState> listSeen_;  // the list file last read or locked
  std::string saveFailureCause_;
  bool saveFailedForWriteProtection_ = false;
  mutable std::optional<std::optional<std::time_t>> recordedLineMoment_;  // see EarliestRecordedLineMoment
  // While ReprocessEntry runs on a list of another layout: the moment its
  // line was recorded at the latest, from EarliestRecordedLineMoment.
  std::optional<std::time_t> reprocessedLineRecordedAt_;
  int workDepth_ = 0;
  bool cancelRequested_ = false;
  bool digestAbandoned_ = false;  // the waiting hook stopped a digest for a Cancel
  bool finishedPending_ = false;  // "Finished" is due when the work ends
  WorkProgress progress_;
  bool workSizeKnown_ = true;  // every file in the work total came with its size
  std::uint64_t bytesAtWorkStart_ = 0;
  std::uint64_t bytesReadAtWorkStart_ = 0;
};

}  // namespace provendex
