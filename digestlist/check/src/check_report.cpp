/*
 * Stores a check's findings packed in one byte string and turns the report's counts into text. A
 * finding is an outcome byte, the length its path shares with the previous path, the rest of the
 * path, and a number for its reason. Every kRestart-th finding has its path whole, so reading one
 * by place starts there, while an iterator goes straight through. The noting methods raise a count
 * and then append the finding; CheckRecordLine and CheckVerdict read the counts, not the findings.
 */
#include "provendex/check_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "provendex/utc_moment.h"

namespace provendex {

namespace {

// Seven bits go in each byte, the lowest first, with the top bit set while more follow: 300
// becomes 0xAC 0x02, and a value below 128 takes one byte.
void PutCount(std::string& bytes, std::size_t value) {
  while (value >= 0x80) {
    bytes.push_back(static_cast<char>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  bytes.push_back(static_cast<char>(value));
}

std::size_t TakeCount(const std::string& bytes, std::size_t& offset) {
  std::size_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[offset++]);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace

// After "/a/b1", the path "/a/b2" is kept as 4 shared bytes and the rest "2". Paths need no order;
// unsorted ones may just share less.
void CheckFindings::push_back(const CheckFinding& finding) {
  std::size_t shared = 0;
  if (count_ % kRestart == 0) {
    // `shared` stays 0 here, so this finding can be decoded without any before it.
    restarts_.push_back(bytes_.size());
  } else {
    const std::size_t most = std::min(lastPath_.size(), finding.path.size());
    while (shared < most && lastPath_[shared] == finding.path[shared]) ++shared;
  }
  std::size_t reason = 0;  // 0: none, else its place in reasons_ + 1
  if (!finding.reason.empty()) {
    // Reasons are few (the texts of error numbers): the latest are looked
    // through, so that a run of distinct ones costs no search of them all.
    constexpr std::ptrdiff_t kReasonsLookedThrough = 64;
    const auto last = reasons_.rbegin() + std::min<std::ptrdiff_t>(kReasonsLookedThrough, std::ssize(reasons_));
    const auto known = std::find(reasons_.rbegin(), last, finding.reason);
    if (known != last) {
      // The distance to rend() is the place plus 1: of three reasons the latest gives 3, for
      // reasons_[2]. A text beyond the ones looked through is stored again, which costs space but
      // reads back the same.
      reason = static_cast<std::size_t>(reasons_.rend() - known);
    } else {
      reasons_.push_back(finding.reason);
      reason = reasons_.size();
    }
  }
  bytes_.push_back(static_cast<char>(finding.outcome));
  PutCount(bytes_, shared);
  PutCount(bytes_, finding.path.size() - shared);
  bytes_.append(finding.path, shared, std::string::npos);
  PutCount(bytes_, reason);
  lastPath_ = finding.path;
  ++count_;
}

// `finding` must still hold the path of the finding before this one, as its first `shared` bytes
// are kept; at a restart nothing of it is. Returns the offset of the next finding.
std::size_t CheckFindings::Decode(std::size_t offset, CheckFinding& finding) const {
  finding.outcome = static_cast<CheckOutcome>(bytes_[offset++]);
  const std::size_t shared = TakeCount(bytes_, offset);
  const std::size_t rest = TakeCount(bytes_, offset);
  finding.path.resize(shared);
  finding.path.append(bytes_, offset, rest);
  offset += rest;
  const std::size_t reason = TakeCount(bytes_, offset);
  if (reason == 0) {
    finding.reason.clear();
  } else {
    finding.reason = reasons_[reason - 1];
  }
  return offset;
}

CheckFinding CheckFindings::operator[](std::size_t place) const {
  CheckFinding finding;
  std::size_t offset = restarts_[place / kRestart];
  for (std::size_t i = place - place % kRestart; i <= place; ++i) offset = Decode(offset, finding);
  return finding;
}

// One byte replaces another, so no later offset or shared path moves. The report's counts are not
// touched here; MarkDamaged moves them.
void CheckFindings::SetOutcome(std::size_t place, CheckOutcome outcome) {
  // The outcome is the first byte of a finding: found after those before it
  // since the last whole path.
  std::size_t offset = restarts_[place / kRestart];
  CheckFinding before;
  for (std::size_t i = place - place % kRestart; i < place; ++i) offset = Decode(offset, before);
  bytes_[offset] = static_cast<char>(outcome);
}

CheckFindings::Iterator CheckFindings::end() const {
  Iterator end;
  end.place_ = count_;
  return end;
}

CheckFindings::Iterator::Iterator(const CheckFindings* findings, std::size_t place)
    : findings_(findings), place_(place) {
  if (place_ < findings_->count_) offset_ = findings_->Decode(0, finding_);
}

// finding_ still holds the previous path, which Decode builds on, so a step costs one decode.
CheckFindings::Iterator& CheckFindings::Iterator::operator++() {
  if (++place_ < findings_->count_) offset_ = findings_->Decode(offset_, finding_);
  return *this;
}

// The count rises even for an unchanged file that is not kept, so the counts can exceed the number
// of findings.
void CheckReport::Note(CheckOutcome outcome, std::string path, std::string reason) {
  switch (outcome) {
    case CheckOutcome::Unchanged: ++unchanged; break;
    case CheckOutcome::Changed: ++changed; break;
    case CheckOutcome::Missing: ++missing; break;
    case CheckOutcome::Unreadable: ++unreadable; break;
    case CheckOutcome::New: ++added; break;
    case CheckOutcome::UnlistedFolder: ++unlistedFolders; break;
    case CheckOutcome::Damaged: ++damaged; break;
  }
  if (outcome == CheckOutcome::Unchanged && !keepUnchanged) return;
  findings.push_back({outcome, std::move(path), std::move(reason)});
}

void CheckReport::NoteFile(CheckOutcome outcome, const std::string& path, std::string reason) {
  ++filesDigested;
  // The usual outcome is counted without a copy of a path that is not kept.
  if (outcome == CheckOutcome::Unchanged && !keepUnchanged) {
    ++unchanged;
    return;
  }
  Note(outcome, path, std::move(reason));
}

// Goes past NoteFile, since a folder must not raise filesDigested.
void CheckReport::NoteUnlistedFolder(std::string path, std::string reason) {
  Note(CheckOutcome::UnlistedFolder, std::move(path), std::move(reason));
}

void CheckReport::NoteDamaged(const std::string& path, const DamageFacts& facts) {
  NoteFile(CheckOutcome::Damaged, path);
  damageFacts.emplace_back(path, facts);
}

// A place out of range or a finding that is not Changed is left alone, so a second call for the
// same finding moves no count. filesDigested stays as it was.
void CheckReport::MarkDamaged(std::size_t changedFinding, const DamageFacts& facts) {
  if (changedFinding >= findings.size() || findings[changedFinding].outcome != CheckOutcome::Changed) return;
  findings.SetOutcome(changedFinding, CheckOutcome::Damaged);
  --changed;
  ++damaged;
  damageFacts.emplace_back(findings[changedFinding].path, facts);
}

std::uint64_t CheckReport::Count(CheckOutcome outcome) const {
  switch (outcome) {
    case CheckOutcome::Unchanged: return unchanged;
    case CheckOutcome::Changed: return changed;
    case CheckOutcome::Missing: return missing;
    case CheckOutcome::Unreadable: return unreadable;
    case CheckOutcome::New: return added;
    case CheckOutcome::UnlistedFolder: return unlistedFolders;
    case CheckOutcome::Damaged: return damaged;
  }
  return 0;
}

// keepUnchanged is a setting rather than a result, so it outlives the reset. A CheckReportMark
// taken earlier no longer fits the report.
void CheckReport::Restart() {
  const bool keep = keepUnchanged;
  *this = CheckReport{};
  keepUnchanged = keep;
}

CheckOutcome FileOutcome(const std::string& path, bool digested, bool hadReference,
                         bool sameDigest) {
  if (digested) {
    if (!hadReference) return CheckOutcome::New;
    return sameDigest ? CheckOutcome::Unchanged : CheckOutcome::Changed;
  }
  struct stat info {};
  // lstat looks at a link itself, so a link whose target is gone is Unreadable, not Missing.
  // ENOTDIR means that something on the way to the file is not a folder, so the path is gone as
  // well.
  if (::lstat(path.c_str(), &info) == 0) return CheckOutcome::Unreadable;
  return errno == ENOENT || errno == ENOTDIR ? CheckOutcome::Missing : CheckOutcome::Unreadable;
}

std::string CheckRecordLine(const CheckReport& report, std::time_t when, std::string_view version) {
  std::string line = "# Checked ";
  line.append(UtcMomentText(when)).append(" by Provendex ").append(version);
  const std::uint64_t files = report.FilesChecked();
  line.append(": ").append(std::to_string(files)).append(files == 1 ? " file, " : " files, ");
  line.append(std::to_string(report.changed)).append(" changed, ");
  if (report.damaged > 0) line.append(std::to_string(report.damaged)).append(" damaged, ");
  line.append(std::to_string(report.missing)).append(" missing, ");
  line.append(std::to_string(report.unreadable)).append(" unreadable, ");
  line.append(std::to_string(report.added)).append(" new");
  return line;
}

namespace {

std::string CountOf(std::uint64_t count, std::string_view singular, std::string_view plural) {
  return GroupedCount(count) + " " + std::string(count == 1 ? singular : plural);
}

}  // namespace

// Only counts above 0 are named, as in "1,204 files checked: 2 changed, 1 unlisted folder".
std::string CheckVerdict(const CheckReport& report, std::uint64_t linesNotUnderstood) {
  std::string text = CountOf(report.FilesChecked(), "file", "files") + " checked: ";
  if (!report.HasProblems() && linesNotUnderstood == 0) return text + "all unchanged";
  std::vector<std::string> parts;
  if (report.changed > 0) parts.push_back(GroupedCount(report.changed) + " changed");
  if (report.damaged > 0) parts.push_back(GroupedCount(report.damaged) + " damaged");
  if (report.missing > 0) parts.push_back(GroupedCount(report.missing) + " missing");
  if (report.unreadable > 0) parts.push_back(GroupedCount(report.unreadable) + " unreadable");
  if (report.added > 0) parts.push_back(GroupedCount(report.added) + " new");
  if (report.unlistedFolders > 0) {
    parts.push_back(CountOf(report.unlistedFolders, "unlisted folder", "unlisted folders"));
  }
  if (linesNotUnderstood > 0) {
    parts.push_back(CountOf(linesNotUnderstood, "line not understood", "lines not understood"));
  }
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
  return text;
}

std::string GroupedCount(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left are a multiple of 3: 1234567 has 6 left at
    // i = 1 and 3 at i = 4, giving 1,234,567. The test of i keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

}  // namespace provendex
