// The digest list and the operations that create, find, re-digest and
// change its lines.
#include "provendex/digest_document.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

#include "provendex/damage_judgement.h"
#include "provendex/folder_look_ahead.h"
#include "line_store.h"
#include "recorded_entries.h"
#include "provendex/list_file_state.h"
#include "provendex/list_lock.h"
#include "line_index.h"
#include "nobody_to_ask.h"
#include "provendex/text_case.h"
#include "provendex/file_digest.h"
#include "provendex/list_digest_kind.h"
#include "provendex/lists_ahead.h"
#include "provendex/long_path.h"

namespace provendex {
namespace {

void BuildDigestLine(std::string_view digest, char marker, std::string_view timestamp, std::string_view path,
                     std::string& line) {
  line.clear();
  line.reserve(digest.size() + timestamp.size() + path.size() + 6);
  line.append(digest).append(1, ' ').append(1, marker).append(1, ' ');
  line.append(timestamp).append(" : ").append(path);
}

}  // namespace

DigestDocument::DigestDocument(FrontEnd& frontEnd) : DigestDocument(frontEnd, nullptr, Options{}) {}

DigestDocument::DigestDocument(FrontEnd& frontEnd, Options options)
    : DigestDocument(frontEnd, nullptr, std::move(options)) {}

DigestDocument::DigestDocument(InteractiveFrontEnd& frontEnd)
    : DigestDocument(frontEnd, &frontEnd, Options{}) {}

DigestDocument::DigestDocument(InteractiveFrontEnd& frontEnd, Options options)
    : DigestDocument(frontEnd, &frontEnd, std::move(options)) {}

DigestDocument::DigestDocument(FrontEnd& frontEnd, PersonAsker* asker, Options options)
    : frontEnd_(frontEnd),
      nobodyToAsk_(asker ? nullptr : std::make_unique<NobodyToAsk>()),
      asker_(asker ? asker : nobodyToAsk_.get()),
      options_(std::move(options)),
      lines_(std::make_unique<LineStore>()),
      index_(std::make_unique<LinePathIndex>(*lines_)),
      commentIndex_(std::make_unique<CommentIndex>(*lines_)),
      recordedEntries_(std::make_unique<RecordedEntries>()) {
  treeWalker_.OnFileFound = [this](TQelTreeWalker& sender, const std::string& path) {
    WalkerFileFound(sender, path);
  };
  treeWalker_.OnFolderNotListed = [this](TQelTreeWalker& sender, const std::string& path, int errorNumber) {
    WalkerFolderNotListed(sender, path, errorNumber);
  };
}

DigestDocument::~DigestDocument() = default;

void DigestDocument::SetDigestProvider(DigestProvider* provider) {
  // The provider is not ours and may already be gone: the old one is left
  // alone, and the new one serves this document from now on.
  provider_ = provider ? provider : &fileDigestProvider_;
  if (const auto algorithm = AlgorithmOfKind(listDigest_)) provider_->SetAlgorithm(*algorithm);
  // While one file takes long, the front end still hears of the bytes read,
  // and a Cancel given meanwhile stops the reading of that file.
  provider_->SetWaitingHook([this] {
    progress_.bytesDone =
        std::max(progress_.bytesDone, provider_->BytesReadSoFar() - bytesReadAtWorkStart_);
    frontEnd_.WorkProgressed(progress_);
    if (cancelRequested_) digestAbandoned_ = true;
    return !cancelRequested_;
  });
}

// --- The list ---------------------------------------------------------------

int DigestDocument::Count() const { return static_cast<int>(lines_->Size()); }

std::string_view DigestDocument::Line(int index) const { return lines_->Text(static_cast<std::size_t>(index)); }

void DigestDocument::SetSelected(int index, bool selected) {
  unsigned char& flag = selected_[static_cast<std::size_t>(index)];
  if ((flag != 0) == selected) return;
  flag = selected ? 1 : 0;
  selectedCount_ += selected ? 1 : -1;
  if (observer_) observer_->SelectionChanged(index, selected);
}

void DigestDocument::AppendLine(std::string_view text) {
  if (lines_->Size() >= options_.lineLimit) throw ListInsertError();
  // Make every allocation before the view is told, so a failure leaves the
  // list and the view as they were.
  try {
    lines_->PrepareAppend(text);
    if (selected_.size() == selected_.capacity())
      selected_.reserve(std::max<std::size_t>(64, selected_.size() * 3 / 2));
    index_->ReserveForAppend();
    commentIndex_->ReserveForAppend();
    if (!recordedOfLine_.empty() && recordedOfLine_.size() == recordedOfLine_.capacity())
      recordedOfLine_.reserve(recordedOfLine_.size() * 3 / 2);
  } catch (const std::bad_alloc&) {
    throw ListInsertError();
  } catch (const std::length_error&) {
    throw ListInsertError();
  }
  const int index = Count();
  if (observer_) observer_->LinesAboutToBeInserted(index, index);
  lines_->AppendPrepared();
  selected_.push_back(0);
  if (!recordedOfLine_.empty()) recordedOfLine_.push_back(kNoRecordedDigest);
  index_->NoteAppended(index, text);
  commentIndex_->NoteAppended(index, text);
  if (IsCommentLine(text)) ForgetRecordedLineMoment();
  if (observer_) observer_->LinesInserted();
}

void DigestDocument::ReplaceLine(int index, std::string_view text) {
  const std::string_view line = Line(index);
  if (IsCommentLine(line) != IsCommentLine(text) || LinePath(line) != LinePath(text)) index_->Invalidate();
  if ((IsCommentLine(line) || IsCommentLine(text)) && line != text) {
    commentIndex_->Invalidate();
    ForgetRecordedLineMoment();
  }
  try {
    lines_->Replace(static_cast<std::size_t>(index), text);
  } catch (const std::bad_alloc&) {
    throw ListInsertError();
  }
  if (observer_) observer_->LineChanged(index);
  SetSelected(index, false);
}

void DigestDocument::InvalidateIndexes() {
  index_->Invalidate();
  commentIndex_->Invalidate();
  ForgetRecordedLineMoment();
}

void DigestDocument::DeleteLine(int index) {
  const auto at = static_cast<std::size_t>(index);
  if (observer_) observer_->LinesAboutToBeRemoved(index, index);
  if (selected_[at]) --selectedCount_;
  lines_->Erase(at, at);
  selected_.erase(selected_.begin() + index);
  if (!recordedOfLine_.empty()) recordedOfLine_.erase(recordedOfLine_.begin() + index);
  InvalidateIndexes();
  if (observer_) observer_->LinesRemoved();
}

void DigestDocument::DeleteSelectedLines() {
  if (selectedCount_ == 0) return;
  // Each run of selected lines is one removal for the view; past a few runs a
  // single reset is cheaper than shifting the list once per run.
  constexpr int kMostRunsRemovedOneByOne = 64;
  int runs = 0;
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (selected_[i] && (i == 0 || !selected_[i - 1])) ++runs;
  }
  if (runs <= kMostRunsRemovedOneByOne) {
    for (int last = Count() - 1; last >= 0; --last) {
      if (!selected_[static_cast<std::size_t>(last)]) continue;
      int first = last;
      while (first > 0 && selected_[static_cast<std::size_t>(first - 1)]) --first;
      if (observer_) observer_->LinesAboutToBeRemoved(first, last);
      lines_->Erase(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
      selected_.erase(selected_.begin() + first, selected_.begin() + last + 1);
      if (!recordedOfLine_.empty())
        recordedOfLine_.erase(recordedOfLine_.begin() + first, recordedOfLine_.begin() + last + 1);
      selectedCount_ -= last - first + 1;
      InvalidateIndexes();
      if (observer_) observer_->LinesRemoved();
      last = first;
    }
    return;
  }
  if (observer_) observer_->LinesAboutToBeReset();
  lines_->RemoveUnless([this](std::size_t i) { return selected_[i] == 0; });
  if (!recordedOfLine_.empty()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < selected_.size(); ++i) {
      if (selected_[i] == 0) recordedOfLine_[kept++] = recordedOfLine_[i];
    }
    recordedOfLine_.resize(kept);
  }
  selected_.assign(lines_->Size(), 0);
  selectedCount_ = 0;
  InvalidateIndexes();
  if (observer_) observer_->LinesReset();
}

void DigestDocument::Clear() {
  if (observer_) observer_->LinesAboutToBeReset();
  lines_->Clear();
  selected_.clear();
  selected_.shrink_to_fit();
  selectedCount_ = 0;
  index_->Clear();
  commentIndex_->Clear();
  ForgetRecordedLineMoment();
  recordedOfLine_.clear();
  recordedOfLine_.shrink_to_fit();
  recordedEntries_->Clear();
  if (observer_) observer_->LinesReset();
}

std::string DigestDocument::WholeText() const {
  std::size_t size = 0;
  for (int i = 0; i < Count(); ++i) size += Line(i).size() + 2;
  std::string text;
  text.reserve(size);
  for (int i = 0; i < Count(); ++i) text.append(Line(i)).append("\r\n");
  return text;
}

// --- State shown by the window -------------------------------------------------

void DigestDocument::SetStatusText(std::string text) {
  finishedPending_ = false;
  statusText_ = std::move(text);
  if (observer_) observer_->StatusTextChanged(statusText_);
}

void DigestDocument::SetStatusText(std::string_view prefix, std::string_view rest) {
  finishedPending_ = false;
  statusText_.assign(prefix).append(rest);
  if (observer_) observer_->StatusTextChanged(statusText_);
}

unsigned DigestDocument::NextTemporaryNumber() {
  temporaryNumber_ = temporaryNumber_ >= 65535 ? 1 : temporaryNumber_ + 1;
  return temporaryNumber_;
}

const std::string& DigestDocument::TimestampNow() const {
  using SystemClock = std::tm (*)();
  const SystemClock* clock = options_.clock.target<SystemClock>();
  if (clock != nullptr && *clock == &SystemLocalTime) {
    // Lines are written many to the second; time() costs far less than
    // working out the local time, so that is done only when the second moves.
    const std::time_t second = std::time(nullptr);
    if (second == timestampSecond_ && !timestampText_.empty()) return timestampText_;
    timestampSecond_ = second;
  }
  const std::tm now = options_.clock();
  // Many lines are written within one second: the text is made once for it.
  const auto sameSecond = [](const std::tm& a, const std::tm& b) {
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
  };
  if (timestampText_.empty() || !sameSecond(now, timestampMoment_)) {
    timestampText_ = options_.timestampFormat.Format(now);
    timestampMoment_ = now;
  }
  return timestampText_;
}

// --- Operations ------------------------------------------------------------------

int DigestDocument::FindEntry(std::string_view path) { return index_->Find(path); }

void DigestDocument::ProcessFile(const std::string& path, std::string_view expectedDigest,
                                 bool /*updateMode: both values give the same lines*/, std::string_view recordedAt) {
  WorkScope work(*this);
  if (cancelRequested_) return;
  if (InLongForm(path) && (provider_ == &fileDigestProvider_ || provider_->Expects(path))) {
    // The path is its own long form, and its digest is asked for only to be
    // read (the plain provider) or is under way already: the opening of the
    // file is the one look at the file system it needs. Only a path that
    // could not be read is looked at again, for a folder.
    SetStatusText("Processing : ", path);
    ProcessLongFile(path, expectedDigest, /*mayBeFolder=*/true, recordedAt);
    return;
  }
  std::string longPath = path;
  const bool folder = ToLongPathNameOfFolder(longPath);
  SetStatusText("Processing : ", longPath);

  // A name a list records is a file: now a folder (or a link to one), it is
  // a file that cannot be read, and nothing below it is taken in its place.
  if (folder && !Recorded(longPath, expectedDigest)) {
    ProcessFolder(path, longPath);
    return;
  }
  ProcessLongFile(longPath, expectedDigest, /*mayBeFolder=*/false, recordedAt);
}

void DigestDocument::ProcessLongFile(const std::string& longPath, std::string_view expectedDigest,
                                     bool mayBeFolder, std::string_view recordedAt) {
  const int index = FindEntry(longPath);
  std::string digest;
  const bool digested = provider_->Digest(longPath, digest);
  if (digestAbandoned_) {
    // Cancelled while the file was read: it was not digested, so no line
    // says anything about it.
    digestAbandoned_ = false;
    return;
  }
  const int errorNumber = digested ? 0 : provider_->LastErrorNumber();
  if (!digested) {
    if (IsShortOfResources(errorNumber)) {
      // No fact about this file: what is still queued is dropped with it.
      DropWorkAhead();
      throw ShortOfResourcesError(DigestErrorText(errorNumber));
    }
    if (mayBeFolder && index == -1 && expectedDigest.empty()) {
      std::string folderPath = longPath;
      if (ToLongPathNameOfFolder(folderPath)) {
        ProcessFolder(longPath, longPath);
        return;
      }
    }
    digest = ErrorDigestText(DigestHexLength(listDigest_));
  }

  char marker = kUnchangedMarker;
  if (index == -1) {
    if (!expectedDigest.empty() && digest != expectedDigest) marker = kChangedMarker;
  } else {
    const std::string_view reference =
        expectedDigest.empty() ? LineDigest(Line(index)) : std::string_view(expectedDigest);
    if (digest != reference) marker = kChangedMarker;
  }
  const std::uint32_t recorded =
      NoteRecordedDigest(digested, marker == kChangedMarker, index, expectedDigest, recordedAt);

  ++report_.linesWritten;
  if (marker == kChangedMarker) ++report_.changedLines;
  if (!digested) ++report_.errorLines;
  const CheckOutcome outcome =
      FileOutcome(longPath, digested, index != -1 || !expectedDigest.empty(), marker == kUnchangedMarker);
  std::optional<DamageFacts> damage;
  if (outcome == CheckOutcome::Changed) damage = RecordedBeforeAnyModification(longPath, index, recordedAt);
  if (damage) {
    checkReport_.NoteDamaged(longPath, *damage);
  } else if (outcome == CheckOutcome::Unreadable && errorNumber != 0) {
    const std::string reason = DigestErrorText(errorNumber);
    checkReport_.NoteFile(outcome, longPath, reason);
    frontEnd_.FileNotRead(longPath, reason);
  } else {
    checkReport_.NoteFile(outcome, longPath);
  }

  BuildDigestLine(digest, marker, TimestampNow(), longPath, lineBeingWritten_);
  if (index == -1) {
    AppendLine(lineBeingWritten_);
    SetRecordedDigestOfLine(Count() - 1, recorded);
    if (digested) SetSelected(Count() - 1, true);
  } else {
    ReplaceLine(index, lineBeingWritten_);
    SetRecordedDigestOfLine(index, recorded);
    if (digested) SetSelected(index, true);
  }
  // Within a piece of work of many files, "Finished" would stand beside a
  // work display that is still running: it waits for the end of the work,
  // unless another text comes first.
  if (workDepth_ > 1) {
    finishedPending_ = true;
  } else {
    SetStatusText("Finished");
  }
  NoteFileDone();
}

std::optional<DamageFacts> DigestDocument::RecordedBeforeAnyModification(const std::string& longPath, int index,
                                                                         std::string_view recordedAt) const {
  // Only the program's own layout records, on each line, when its digest
  // was taken; the lines of another layout carry the list file's time or
  // its "# Recorded" moment, and a line re-processed in such a list was
  // recorded no later than the list's "# Recorded" line says.
  if (recordedAt.empty()) {
    if (index == -1) return std::nullopt;
    if (listLayout_ != ListLayout::Provendex) {
      if (!reprocessedLineRecordedAt_) return std::nullopt;
      return NotModifiedSince(longPath, *reprocessedLineRecordedAt_);
    }
    recordedAt = LineTimestamp(Line(index));
  }
  const std::optional<std::time_t> moment = options_.timestampFormat.MomentOf(recordedAt);
  if (!moment) return std::nullopt;
  return NotModifiedSince(longPath, *moment);
}

std::optional<std::time_t> DigestDocument::EarliestRecordedLineMoment() const {
  if (!recordedLineMoment_) {
    std::optional<std::time_t> earliest;
    for (int index = 0; index < Count(); ++index) {
      const std::string_view line = Line(index);
      if (!IsCommentLine(line)) continue;
      if (const auto moment = RecordedLineMoment(line); moment && (!earliest || *moment < *earliest)) {
        earliest = moment;
      }
    }
    recordedLineMoment_ = earliest;
  }
  return *recordedLineMoment_;
}

void DigestDocument::JudgeDamageSince(std::size_t firstFinding, std::time_t recordedAt) {
  for (std::size_t index = firstFinding; index < checkReport_.findings.size(); ++index) {
    const CheckFinding& finding = checkReport_.findings[index];
    if (finding.outcome != CheckOutcome::Changed) continue;
    if (const std::optional<DamageFacts> facts = NotModifiedSince(finding.path, recordedAt)) {
      checkReport_.MarkDamaged(index, *facts);
    }
  }
}

std::uint32_t DigestDocument::NoteRecordedDigest(bool digested, bool differs, int index,
                                                 std::string_view expectedDigest, std::string_view recordedAt) {
  if (digested && !differs) return kNoRecordedDigest;
  const std::string_view line = index != -1 ? Line(index) : std::string_view();
  const std::string_view recorded = !expectedDigest.empty() ? expectedDigest : LineDigest(line);
  // A line that held the error text already keeps what was noted then; a
  // file read again after it is a file whose digest was never recorded.
  if (IsErrorDigest(recorded)) return digested ? kNoRecordedDigest : kKeepsRecordedDigest;
  if (recorded.empty()) return kNoRecordedDigest;
  const std::string_view timestamp = !recordedAt.empty() ? recordedAt : LineTimestamp(line);
  // A digest is at most 128 characters; the places fit 32 bits up to 4 GiB
  // of recorded entries, past which the list can take no further line.
  if (recorded.size() > RecordedEntries::kLongestDigest) throw ListInsertError();
  const std::optional<std::uint32_t> place = recordedEntries_->Add(recorded, timestamp, kKeepsRecordedDigest - 2);
  if (!place) throw ListInsertError();
  return *place + 1;
}

void DigestDocument::SetRecordedDigestOfLine(int index, std::uint32_t recorded) {
  if (recorded == kKeepsRecordedDigest) return;
  if (recordedOfLine_.empty()) {
    if (recorded == kNoRecordedDigest) return;
    recordedOfLine_.assign(lines_->Size(), kNoRecordedDigest);
  }
  recordedOfLine_[static_cast<std::size_t>(index)] = recorded;
}

std::optional<DigestDocument::RecordedEntry> DigestDocument::RecordedEntryOf(std::string_view path) const {
  if (recordedOfLine_.empty()) return std::nullopt;
  const int index = index_->Find(path);
  if (index < 0) return std::nullopt;
  const std::uint32_t recorded = recordedOfLine_[static_cast<std::size_t>(index)];
  if (recorded == kNoRecordedDigest) return std::nullopt;
  return RecordedEntry{recordedEntries_->DigestAt(recorded - 1, recordedDigestShown_),
                       recordedEntries_->TimestampAt(recorded - 1)};
}

std::string_view DigestDocument::RecordedDigestOfUnreadFile(std::string_view path) const {
  const std::optional<RecordedEntry> entry = RecordedEntryOf(path);
  return entry ? entry->digest : std::string_view();
}

void DigestDocument::ProcessFolder(const std::string& path, const std::string& longPath) {
  // The walk reports only what is not a folder, and below a folder named in
  // its long form it reports paths in their long form: for those the look at
  // the file system that ProcessFile makes would change nothing.
  struct LongFormFlag {
    bool& flag;
    const bool was;
    ~LongFormFlag() { flag = was; }
  } restore{walkInLongForm_, walkInLongForm_};
  walkInLongForm_ = longPath == path;
  if (provider_->WantsLookAhead()) {
    WalkAnnouncingAhead(path);
    return;
  }
  treeWalker_.SetStartDir(path);
  treeWalker_.Walk();
}

// One walk: each file is announced when found and processed a few thousand
// files later, in the order found, so the provider digests ahead of the
// lines while the paths held stay few however large the tree. The work
// total grows as the walk finds files, and says so until the walk has ended.
void DigestDocument::WalkAnnouncingAhead(const std::string& path) {
  const bool longForm = walkInLongForm_;
  FolderLookAhead ahead({
      .announce =
          [this, longForm](const std::vector<std::string>& paths) {
            // Below a folder named in its long form every path the walk gives
            // is in its long form too (names hold no "/", and "." and ".."
            // are skipped).
            if (longForm) {
              AnnounceLongPaths(paths);
            } else {
              AnnouncePaths(paths);
            }
          },
      .take =
          [this](const FolderLookAhead::Found& found) {
            if (found.errorNumber == 0) {
              TreeWalkerFileFound(treeWalker_, found.path);
            } else {
              TreeWalkerFolderNotListed(treeWalker_, found.path, found.errorNumber);
            }
          },
      .stopped = [this] { return cancelRequested_; },
  });
  struct Restore {
    DigestDocument& doc;
    FolderLookAhead* const ahead;
    const bool totalGrowing;
    ~Restore() {
      doc.folderAhead_ = ahead;
      doc.progress_.filesTotalGrowing = totalGrowing;
    }
  };
  {
    const Restore restore{*this, folderAhead_, progress_.filesTotalGrowing};
    folderAhead_ = &ahead;
    progress_.filesTotalGrowing = true;
    treeWalker_.SetStartDir(path);
    treeWalker_.Walk();
  }
  ahead.Finish();
}

void DigestDocument::WalkerFileFound(TQelTreeWalker& sender, const std::string& path) {
  if (folderAhead_ == nullptr) {
    TreeWalkerFileFound(sender, path);
    return;
  }
  if (cancelRequested_) {
    sender.Abort();
    return;
  }
  AddToWorkTotal(1);
  folderAhead_->FileFound(path);
}

void DigestDocument::WalkerFolderNotListed(TQelTreeWalker& sender, const std::string& path, int errorNumber) {
  if (folderAhead_ == nullptr) {
    TreeWalkerFolderNotListed(sender, path, errorNumber);
  } else if (!cancelRequested_) {
    folderAhead_->FolderNotListed(path, errorNumber);
  }
}

void DigestDocument::TreeWalkerFileFound(TQelTreeWalker& sender, const std::string& path) {
  if (cancelRequested_) {
    sender.Abort();
    return;
  }
  if (!fileLeftOutOfWalks_.empty() || !heldLockFile_.empty()) {
    std::string longPath = path;
    if (!walkInLongForm_) ToLongPathName(longPath);
    if (longPath == fileLeftOutOfWalks_ || longPath == heldLockFile_) return;
  }
  if (!walkInLongForm_) {
    ProcessFile(path, "", false);
    return;
  }
  WorkScope work(*this);
  SetStatusText("Processing : ", path);
  ProcessLongFile(path, "", /*mayBeFolder=*/false, {});
}

void DigestDocument::TreeWalkerFolderNotListed(TQelTreeWalker& /*sender*/, const std::string& path,
                                               int errorNumber) {
  // Named as the lines name files: in its long form.
  std::string shown = path;
  if (!walkInLongForm_) ToLongPathName(shown);
  const std::string reason = std::generic_category().message(errorNumber);
  report_.unlistedFolders.push_back({shown, reason});
  checkReport_.NoteUnlistedFolder(shown, reason);
  frontEnd_.FolderNotListed(shown, reason);
}

// --- Work that takes long -------------------------------------------------------

DigestDocument::WorkScope::WorkScope(DigestDocument& doc) : doc_(doc) {
  if (doc_.workDepth_++ > 0) return;
  doc_.cancelRequested_ = false;
  doc_.progress_ = WorkProgress{};
  doc_.workSizeKnown_ = true;
  doc_.bytesAtWorkStart_ = doc_.provider_->BytesDigested();
  doc_.bytesReadAtWorkStart_ = doc_.provider_->BytesReadSoFar();
  doc_.checkReport_.Restart();
  doc_.workStartedAt_ = std::chrono::steady_clock::now();
  doc_.frontEnd_.WorkStarted();
}

DigestDocument::WorkScope::~WorkScope() {
  if (--doc_.workDepth_ > 0) return;
  doc_.checkReport_.bytesRead = doc_.provider_->BytesDigested() - doc_.bytesAtWorkStart_;
  doc_.checkReport_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - doc_.workStartedAt_).count();
  const bool cancelled = doc_.cancelRequested_;
  doc_.cancelRequested_ = false;
  if (cancelled) {
    doc_.DropWorkAhead();
    doc_.SetStatusText("Cancelled");
  } else if (doc_.finishedPending_) {
    doc_.SetStatusText("Finished");
  }
  doc_.frontEnd_.WorkFinished(cancelled);
}

void DigestDocument::NoteFileDone() {
  ++progress_.filesDone;
  // Never backwards: while a large file was waited for, the bytes read
  // ahead may have been shown already.
  progress_.bytesDone = std::max(progress_.bytesDone, provider_->BytesDigested() - bytesAtWorkStart_);
  frontEnd_.WorkProgressed(progress_);
}

void DigestDocument::AnnouncePaths(std::vector<std::string> paths) {
  if (!provider_->WantsLookAhead() || paths.empty()) return;
  for (std::string& path : paths) {
    if (!InLongForm(path)) ToLongPathName(path);
  }
  AnnounceLongPaths(std::move(paths));
}

void DigestDocument::ExpectFiles(std::vector<std::string> paths) {
  std::erase_if(paths, [](std::string& path) { return ToLongPathNameOfFolder(path); });
  // The sizes let a display show how far one large file has come, not only
  // how many files are done.
  std::uint64_t bytes = 0;
  for (const std::string& path : paths) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) bytes += static_cast<std::uint64_t>(info.st_size);
  }
  progress_.filesTotal += paths.size();
  if (workSizeKnown_) progress_.bytesTotal += bytes;
  AnnounceLongPaths(std::move(paths));
}

void DigestDocument::DropWorkAhead() {
  provider_->Reset();
  if (listsAhead_ != nullptr) listsAhead_->Forget();
}

void DigestDocument::AnnounceLongPaths(std::vector<std::string> paths) {
  if (provider_->WantsLookAhead() && !paths.empty()) provider_->Expect(std::move(paths));
}

int DigestDocument::StoreEntry(const std::string& path, std::string_view timestampText,
                               std::string_view digestText) {
  const int index = FindEntry(path);
  BuildDigestLine(digestText, kUnchangedMarker, timestampText, path, lineBeingWritten_);
  if (index == -1) {
    AppendLine(lineBeingWritten_);
    return Count() - 1;
  }
  ReplaceLine(index, lineBeingWritten_);
  return index;
}

void DigestDocument::AddCommentLine(const std::string& text) {
  // Only a comment line can equal a text that begins with "#" in any letter
  // case, so the comment index finds what a scan of every line would find.
  int found = -1;
  if (IsCommentLine(text)) {
    found = commentIndex_->Find(FoldedCase(text));
  } else {
    for (int i = 0; i < Count() && found == -1; ++i) {
      if (EqualsIgnoringCase(Line(i), text)) found = i;
    }
  }
  if (found != -1) {
    SetSelected(found, true);
    return;
  }
  AppendLine(text);
  SetSelected(Count() - 1, true);
}

void DigestDocument::AppendCommentLine(const std::string& text) {
  AppendLine(text);
  SetSelected(Count() - 1, true);
}

void DigestDocument::ReprocessEntry(int index, bool updateMode) {
  if (index < 0 || index >= Count()) return;
  if (IsCommentLine(Line(index))) return;
  const std::string path(LinePath(Line(index)));
  const std::string recordedDigest(LineDigest(Line(index)));
  SetStatusText("Processing : ", path);
  struct MomentScope {
    std::optional<std::time_t>& moment;
    ~MomentScope() { moment.reset(); }
  } scope{reprocessedLineRecordedAt_};
  if (listLayout_ != ListLayout::Provendex) reprocessedLineRecordedAt_ = EarliestRecordedLineMoment();
  ProcessFile(path, recordedDigest, updateMode);
}

void DigestDocument::ReprocessAll(bool updateMode) {
  WorkScope work(*this);
  std::vector<std::string> paths;
  for (int i = 0; i < Count(); ++i) {
    if (!IsCommentLine(Line(i))) paths.emplace_back(LinePath(Line(i)));
  }
  AddToWorkTotal(paths.size());
  AnnouncePaths(std::move(paths));
  // The count is read anew each time: lines appended meanwhile are visited.
  for (int index = 0; index < Count() && !cancelRequested_; ++index) ReprocessEntry(index, updateMode);
}

void DigestDocument::ClearMarker(int index) {
  if (index < 0 || index >= Count()) return;
  const std::string_view line = Line(index);
  const std::size_t marker = LineMarkerIndex(line);
  if (IsCommentLine(line) || line.size() <= marker) return;
  std::string cleared(line);
  cleared[marker] = kUnchangedMarker;
  ReplaceLine(index, cleared);
}

void DigestDocument::ClearAllMarkers() {
  for (int index = 0; index < Count(); ++index) {
    if (!IsCommentLine(Line(index))) ClearMarker(index);
  }
}

void DigestDocument::SetListDigestKind(DigestKind kind) {
  const std::optional<DigestAlgorithm> algorithm = AlgorithmOfKind(kind);
  if (!algorithm) return;
  listDigest_ = kind;
  provider_->SetAlgorithm(*algorithm);
}

bool DigestDocument::HoldsDigestLines() const {
  for (int index = 0; index < Count(); ++index) {
    if (!IsCommentLine(Line(index))) return true;
  }
  return false;
}

void DigestDocument::DeselectAll() {
  for (int index = 0; index < Count() && selectedCount_ > 0; ++index) SetSelected(index, false);
}

void DigestDocument::SetCurrentFile(const std::string& path) {
  currentFile_ = path;
  // A list with no file behind it is written in the program's own layout.
  if (currentFile_.empty()) {
    listLayout_ = ListLayout::Provendex;
    SetListDigestKind(DigestKind::Md5);
  }
  caption_ = std::string(kApplicationTitle);
  if (!currentFile_.empty()) {
    caption_ = FileNamePart(currentFile_, options_.pathRules) + " - " + std::string(kApplicationTitle);
  }
  applicationTitle_ = caption_;
  if (observer_) observer_->CaptionChanged(caption_);
  SetStatusText(currentFile_.empty() ? std::string("There is no current file")
                                     : "Current file is now " + currentFile_);
}

void DigestDocument::CloseCurrentFile() {
  SetCurrentFile("");
  Clear();
}

}  // namespace provendex
