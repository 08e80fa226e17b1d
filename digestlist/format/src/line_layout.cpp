// Taking the fields of a line by position: a range past the end of the line
// yields what exists, so a short line never fails.
#include "provendex/line_layout.h"
#include "provendex/timestamp.h"

#include <string>

namespace provendex {
namespace {

// Columns count from 1. The start is checked first because substr throws when it lies past the
// end; a width that runs over the end is simply cut, and npos takes the rest.
std::string_view Columns(std::string_view line, std::size_t firstColumn, std::size_t width) {
  const std::size_t start = firstColumn - 1;
  if (start >= line.size()) return {};
  return line.substr(start, width);
}

}  // namespace

// Finds the width by what follows the digest: a blank, a marker and a blank. The digest characters
// themselves are not examined, and a line that fits no known width is given the default one.
std::size_t LineDigestWidth(std::string_view line) {
  for (const std::size_t width : kDigestFieldWidths) {
    // Must come first: it guarantees that the three characters indexed below exist.
    if (line.size() > width + 2 && line[width] == ' ' &&
        (line[width + 1] == kUnchangedMarker || line[width + 1] == kChangedMarker) && line[width + 2] == ' ') {
      return width;
    }
  }
  return kDigestTextWidth;
}

bool IsErrorDigest(std::string_view digestField) {
  // Blanks after the error text are padding, as ErrorDigestText adds for wider fields; the bare
  // text passes too.
  return digestField.starts_with(kErrorText) &&
         digestField.find_first_not_of(' ', kErrorText.size()) == std::string_view::npos;
}

std::string ErrorDigestText(std::size_t width) {
  std::string text(kErrorText);
  if (width > text.size()) text.append(width - text.size(), ' ');
  return text;
}

std::string_view LineDigest(std::string_view line) { return Columns(line, 1, LineDigestWidth(line)); }

std::string_view LineTimestamp(std::string_view line) {
  // A wider digest pushes all later columns right by the same amount.
  const std::size_t moved = LineDigestWidth(line) - kDigestTextWidth;
  return Columns(line, kTimestampColumn + moved, kTimestampTextLength);
}

std::string_view LinePath(std::string_view line) {
  const std::size_t moved = LineDigestWidth(line) - kDigestTextWidth;
  return Columns(line, kPathColumn + moved, std::string_view::npos);
}

bool IsCommentLine(std::string_view line) { return !line.empty() && line.front() == kCommentMark; }

}  // namespace provendex
