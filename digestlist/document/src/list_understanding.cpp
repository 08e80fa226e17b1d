/*
 * Gathers what a read left in the document and its report into one answer on how well the list was
 * understood, and words the messages for a list left unwritten. It also keeps the comment line
 * that records a moment: such lines can be found, dropped, or derived from the digest lines'
 * timestamps. Both halves work on the caller's document and keep no state.
 */
#include "provendex/list_understanding.h"

#include "provendex/damage_judgement.h"
#include "provendex/line_layout.h"

namespace provendex {

// 128 digits fit SHA-512 and BLAKE2b alike, so doubt needs every digest to mismatch: 3 of 3 raises
// it, 2 of 3 does not. A list name that tells no kind leaves the doubt standing.
bool DigestKindInDoubt(ListLayout layout, DigestKind kind, std::string_view listPath, std::uint64_t digested,
                       std::uint64_t mismatched) {
  return layout == ListLayout::Gnu && kind == DigestKind::Sha512 && DigestKindNamedBy(listPath) != DigestKind::Sha512 &&
         digested > 0 && mismatched == digested;
}

bool HoldsRecordedLine(const DigestDocument& doc) { return doc.EarliestRecordedLineMoment().has_value(); }

void DropRecordedLines(DigestDocument& doc) {
  // Runs from the end because a deletion shifts only the lines after it, which are already
  // visited.
  for (int index = doc.Count() - 1; index >= 0; --index) {
    if (IsCommentLine(doc.Line(index)) && RecordedLineMoment(doc.Line(index))) doc.DeleteLine(index);
  }
}

std::optional<std::time_t> EarliestDigestMoment(const DigestDocument& doc) {
  std::optional<std::time_t> earliest;
  for (int index = 0; index < doc.Count(); ++index) {
    const std::string_view line = doc.Line(index);
    if (IsCommentLine(line)) continue;
    const std::optional<std::time_t> moment = doc.Settings().timestampFormat.MomentOf(LineTimestamp(line));
    // One unreadable timestamp voids the result, since that line might be the earliest.
    if (!moment) return std::nullopt;
    if (!earliest || *moment < *earliest) earliest = moment;
  }
  return earliest;
}

void AppendRecordedLineOfOwnLines(DigestDocument& doc, std::string_view version) {
  // Keeps a second call from adding a second such line.
  if (HoldsRecordedLine(doc)) return;
  if (const std::optional<std::time_t> moment = EarliestDigestMoment(doc)) {
    doc.AppendCommentLine(RecordedLine(*moment, version));
  }
}

ListUnderstanding UnderstandingOf(DigestDocument& doc) {
  ListUnderstanding understanding;
  understanding.linesNotUnderstood = doc.Report().linesNotUnderstood;
  // Every line understood, a comment as much as a digest line, is in the
  // document, or was an entry left to another share; empty lines are
  // neither understood nor not.
  understanding.nothingUnderstood =
      understanding.linesNotUnderstood > 0 && doc.Count() == 0 && doc.Report().entriesOfOtherShares == 0;
  understanding.notReadToEnd = doc.Report().listsNotReadToEnd > 0;
  understanding.digestKind = doc.ListDigestKind();
  understanding.kindInDoubt = doc.Report().listsOfDoubtfulKind > 0;
  return understanding;
}

std::string LeftForLinesNotUnderstoodText(const std::string& listPath) {
  return listPath + " was left as it was: writing it back would drop the lines that were not understood.";
}

std::string LeftForNotReadToEndText(const std::string& listPath) {
  return listPath + " was left as it was: it was not read to its end, and writing it back would drop the rest.";
}

std::string LeftForKindInDoubtText(const std::string& listPath) {
  return listPath + " was left as it was: its digests may be BLAKE2b digests, and writing it back would replace "
                    "them with SHA-512 ones.";
}

}  // namespace provendex
