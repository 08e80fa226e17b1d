// How much of a list file its reading understood, and what is said when a
// list is not written back because the save would drop what was not.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "provendex/digest_document.h"

#include "provendex/list_layout.h"

namespace provendex {

struct ListUnderstanding {
  std::uint64_t linesNotUnderstood = 0;
  // Lines were read and not one of them was understood: a notes file or
  // binary bytes named like a list. Checking it would find nothing amiss in
  // nothing, so it is no list at all.
  bool nothingUnderstood = false;
  // The reading stopped before the list's last byte (a read failed, or a
  // 0x1A ended it with more after it): a write-back would drop the rest.
  bool notReadToEnd = false;
  // Its 128-digit digests, read as SHA-512, all failed: they may be BLAKE2b
  // digests, and a write-back would lose them.
  bool kindInDoubt = false;
  // The kind of digest its lines hold.
  DigestKind digestKind = DigestKind::Md5;
};

// Whether the digests of a list may be BLAKE2b ones read as SHA-512: a list
// of 128-digit digests in the GNU layout, named for no kind, of which every
// file digested (`digested`, more than none) differed from its line
// (`mismatched`). Such a list is never written back: a save would put
// SHA-512 digests in place of its own.
bool DigestKindInDoubt(ListLayout layout, DigestKind kind, std::string_view listPath, std::uint64_t digested,
                       std::uint64_t mismatched);

// Whether `doc` holds a "# Recorded" line of a GNU or BSD list; and the
// removal of every such line, before a new one is written or when the lines
// no longer vouch for every entry.
bool HoldsRecordedLine(const DigestDocument& doc);
void DropRecordedLines(DigestDocument& doc);

// The earliest moment a digest line of the program's own layout in `doc`
// names (each names when its digest was taken): what a "# Recorded" line may
// say for all of them once they are written in an md5sum layout. None when
// there is no digest line, or one names no single moment (a timestamp of
// another locale, or in the hour the clock shows twice).
std::optional<std::time_t> EarliestDigestMoment(const DigestDocument& doc);

// Before a list of the program's own layout is exported in an md5sum
// layout, which has no time on its lines: appends the "# Recorded" line of
// their earliest moment (written by `version`), unless `doc` holds such a
// line already or no moment can be told.
void AppendRecordedLineOfOwnLines(DigestDocument& doc, std::string_view version);

// What reading one list into the fresh document `doc` understood.
ListUnderstanding UnderstandingOf(DigestDocument& doc);

// "<list> was left as it was: writing it back would drop the lines that
// were not understood."
std::string LeftForLinesNotUnderstoodText(const std::string& listPath);

// "<list> was left as it was: it was not read to its end, and writing it
// back would drop the rest."
std::string LeftForNotReadToEndText(const std::string& listPath);

// "<list> was left as it was: its digests may be BLAKE2b digests, and
// writing it back would replace them with SHA-512 ones."
std::string LeftForKindInDoubtText(const std::string& listPath);

}  // namespace provendex
