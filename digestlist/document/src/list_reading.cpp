// How the lines of a list file are taken: the layout decided from its first
// lines, what each line means by that layout, and the folder its names
// resolve against. The list reader and the look-ahead across lists share
// them, so both take exactly the same entries from a file.

#include "list_reading.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "provendex/list_digest_kind.h"

namespace provendex {
namespace {

// Lines before the first digest line are few (a heading, blank lines). Past
// these bounds, or at a line too long to take, the file is read in the
// program's own layout, as it always was: deciding never reads much of a
// large file twice.
constexpr std::size_t kMostLinesBeforeLayout = 1000;
constexpr std::size_t kMostBytesBeforeLayout = std::size_t{1} << 20;

// A line as the program's own layout reads it: carriage returns dropped,
// nothing from a 0x1A on, which also ends the file for that layout
// (`ended`).
std::string OwnLayoutView(std::string_view raw, bool& ended) {
  std::string view;
  for (const char c : raw) {
    if (c == '\x1A') {
      ended = true;
      break;
    }
    if (c != '\r') view.push_back(c);
  }
  return view;
}

// The GNU or BSD format of a whole line, if it has one.
std::optional<ListFormat> ForeignFormatOf(std::string_view line) {
  if (const auto gnu = ParseGnuLine(line)) return ListFormat{ListLayout::Gnu, gnu->digestKind};
  if (const auto bsd = ParseBsdLine(line)) return ListFormat{ListLayout::Bsd, bsd->digestKind};
  return std::nullopt;
}

}  // namespace

std::optional<ListFormat> DecideLayout(ListLineReader& reader) {
  ListFormat format;
  bool ownLayoutEnded = false;  // a 0x1A was met: the program's own layout reads no further
  ListLine line;
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (bool more = true; more && lines < kMostLinesBeforeLayout && bytes < kMostBytesBeforeLayout;) {
    more = reader.ReadLine(line, /*readPastTooLong=*/false);
    ++lines;
    bytes += line.length;
    // The program's own layout wins, also over a GNU binary-mode line that
    // has its columns.
    if (!ownLayoutEnded && HasProvendexLayout(OwnLayoutView(line.text, ownLayoutEnded))) break;
    // A line cut short by a NUL, or too long to take whole, is never a GNU
    // or BSD line.
    if (line.Whole() && !HasProvendexLayout(line.text)) {
      if (const std::optional<ListFormat> foreign = ForeignFormatOf(line.text)) {
        format = *foreign;
        break;
      }
    }
    if (line.tooLong) break;
  }
  // A layout decided from part of what was read would be a guess.
  if (reader.ReadError() != 0) return std::nullopt;
  const ListBytes taken = format.layout == ListLayout::Provendex ? ListBytes::Filtered : ListBytes::Raw;
  if (!reader.Rewind(taken)) return std::nullopt;
  return format;
}

NameBase NameBaseOf(const DigestDocument::Options& options, const std::string& listPath) {
  const PathRules rules = options.pathRules;
  // A folder named without a separator at its end is still the folder.
  const std::string folder = AsDirectoryPart(options.listBaseFolder, rules);
  if (folder.empty()) return {DirectoryPart(listPath, rules), DrivePart(listPath, rules), rules};
  return {folder, DrivePart(folder, rules), rules};
}

ListFormat WithKindNamedBy(const std::string& path, ListFormat format) {
  if (format.layout != ListLayout::Gnu) return format;
  const std::optional<DigestKind> named = DigestKindNamedBy(path);
  if (named && DigestHexLength(*named) == DigestHexLength(format.digest)) format.digest = *named;
  return format;
}

namespace {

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

// The program's own layout: a comment, or a line with its fixed columns (a
// digest or the error text, the marker, a timestamp of any locale's shape
// and a path), whose fields are then taken by position. Any other line,
// such as an md5sum line or prose added to the file, is not understood
// rather than taken apart column by column; an empty one is no loss.
LineMeaning OwnLineMeaning(const ListLine& line) {
  if (!line.tooLong && IsCommentLine(line.text)) return LineMeaning::Comment;
  if (!line.tooLong && HasProvendexLayout(line.text)) return LineMeaning::Entry;
  return line.length == 0 ? LineMeaning::Nothing : LineMeaning::NotUnderstood;
}

}  // namespace

LineMeaning MeaningOf(const ListFormat& format, const ListLine& line, ListEntry& entry) {
  return IsOwnLayout(format) ? OwnLineMeaning(line) : ForeignLineMeaning(format, line, entry);
}

std::string_view RecordedName(const ListFormat& format, const ListLine& line, const ListEntry& entry) {
  return IsOwnLayout(format) ? LinePath(line.text) : std::string_view(entry.name);
}

}  // namespace provendex
