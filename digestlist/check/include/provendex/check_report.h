// What one piece of work that digests files found: how many files and bytes,
// how long it took, and what became of each file. Kept by the document while
// the work runs, from what it does to each line, and read by a front end
// afterwards. Memory grows with the problems found, not with the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "provendex/damage_judgement.h"

namespace provendex {

enum class CheckOutcome {
  Unchanged,       // a recorded digest was given and the new one equals it
  Changed,         // the line got the change marker
  Missing,         // the file does not exist any more
  Unreadable,      // it exists but cannot be read (access, I/O error, not a regular file)
  New,             // a line the list did not have before this piece of work
  UnlistedFolder,  // a folder the walk could not list and went past
  Damaged,         // changed, but not modified since its digest was recorded
};

struct CheckFinding {
  CheckOutcome outcome = CheckOutcome::Unchanged;
  std::string path;
  std::string reason;  // why a folder could not be listed or a file read, when known; else empty
};

// The findings of a piece of work, in the order met. A list of a million
// missing files has a million findings: each path is kept packed, as the
// part that differs from the path before it, so the findings take a small
// part of the memory the list itself takes. Read them in order (for, or
// the iterators) or by place; a finding read is a copy, made afresh.
class CheckFindings {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CheckFinding;
    using difference_type = std::ptrdiff_t;
    using pointer = const CheckFinding*;
    using reference = const CheckFinding&;

    Iterator() = default;
    // Valid until the iterator moves on.
    const CheckFinding& operator*() const { return finding_; }
    const CheckFinding* operator->() const { return &finding_; }
    Iterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(const Iterator& other) const { return place_ == other.place_; }

   private:
    friend class CheckFindings;
    Iterator(const CheckFindings* findings, std::size_t place);

    const CheckFindings* findings_ = nullptr;
    std::size_t place_ = 0;
    std::size_t offset_ = 0;  // of the finding after this one
    CheckFinding finding_;
  };

  void push_back(const CheckFinding& finding);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  CheckFinding operator[](std::size_t place) const;
  // Gives the finding at `place` another outcome; its path and reason stay.
  void SetOutcome(std::size_t place, CheckOutcome outcome);
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const;
  void clear() { *this = CheckFindings{}; }

 private:
  // Every kRestart-th finding holds its whole path, so that one is found by
  // its place without decoding those before it.
  static constexpr std::size_t kRestart = 16;
  // Decodes the finding at `offset` into `finding`, whose path is the one
  // before it; returns the offset of the next.
  std::size_t Decode(std::size_t offset, CheckFinding& finding) const;

  std::string bytes_;  // per finding: outcome, shared length, rest length, rest, reason
  std::vector<std::size_t> restarts_;  // the offset of every kRestart-th finding
  std::vector<std::string> reasons_;   // each reason given once, in the order first met
  std::string lastPath_;
  std::size_t count_ = 0;
};

struct CheckReport {
  std::uint64_t filesDigested = 0;  // digests attempted, failed ones included
  std::uint64_t bytesRead = 0;
  double seconds = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t changed = 0;
  std::uint64_t missing = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t added = 0;  // "new"
  std::uint64_t unlistedFolders = 0;
  std::uint64_t damaged = 0;
  // Every problem, in the order met; unchanged files too when keepUnchanged
  // is set (a listing of every file, which costs memory per file).
  CheckFindings findings;
  // What is known of each damaged file (its size now, its modification
  // time, when its digest was recorded), by its path as in its finding.
  std::vector<std::pair<std::string, DamageFacts>> damageFacts;
  bool keepUnchanged = false;

  // Counts the outcome and keeps the path when it is a problem.
  void Note(CheckOutcome outcome, std::string path, std::string reason = {});
  // One file the document digested (or tried to), and what became of it.
  void NoteFile(CheckOutcome outcome, const std::string& path, std::string reason = {});
  void NoteUnlistedFolder(std::string path, std::string reason);
  // The file's finding is damaged, with what is known of it. A changed
  // finding already noted (at `changedFinding`, an index into findings) is
  // made a damaged one; with none, the file is noted damaged.
  void NoteDamaged(const std::string& path, const DamageFacts& facts);
  void MarkDamaged(std::size_t changedFinding, const DamageFacts& facts);

  std::uint64_t Count(CheckOutcome outcome) const;
  // Files whose recorded digest was checked: unchanged, changed, damaged,
  // missing, unreadable.
  std::uint64_t FilesChecked() const { return unchanged + changed + damaged + missing + unreadable; }
  bool HasProblems() const {
    return changed + damaged + missing + unreadable + added + unlistedFolders > 0;
  }
  // Starts afresh for a new piece of work; keepUnchanged stays as it was.
  void Restart();
};

// What became of a file the document digested into a line: `hadReference`
// when a recorded digest was there to compare with, `sameDigest` when the
// new one equals it. After a failed digest, one lstat of `path` tells why:
// a path that names nothing (ENOENT, ENOTDIR) is missing, anything else is
// unreadable.
CheckOutcome FileOutcome(const std::string& path, bool digested, bool hadReference,
                         bool sameDigest);

// The comment line a check leaves in its list, e.g.
// "# Checked 2026-12-15T04:20:11Z by Provendex 1.0.0: 10000 files, 0 changed,
// 0 missing, 0 unreadable, 0 new" (one line); "N damaged" follows the
// changed files when there are any. `when` is UTC seconds since
// the epoch; the caller's clock, so tests fix it.
std::string CheckRecordLine(const CheckReport& report, std::time_t when, std::string_view version);

// The verdict of a check in one sentence a person reads: "10,000 files
// checked: all unchanged", or "10,000 files checked: 2 changed, 1 damaged,
// 1 missing, 3 new" (only the outcomes that occurred, unlisted folders and then lines
// of the list not understood last).
std::string CheckVerdict(const CheckReport& report, std::uint64_t linesNotUnderstood = 0);

// "10,000": groups of three digits separated by ",", whatever the locale,
// for sentences a person reads.
std::string GroupedCount(std::uint64_t value);

}  // namespace provendex
