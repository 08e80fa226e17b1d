// Taking the fields of a line by position: a range past the end of the line
// yields what exists, so a short line never fails.
#include "provendex/line_layout.h"
#include "provendex/timestamp.h"

namespace provendex {
namespace {

std::string_view Columns(std::string_view line, std::size_t firstColumn, std::size_t width) {
  const std::size_t start = firstColumn - 1;
  if (start >= line.size()) return {};
  return line.substr(start, width);
}

}  // namespace

std::string_view LineDigest(std::string_view line) { return Columns(line, 1, kDigestTextWidth); }

std::string_view LineTimestamp(std::string_view line) {
  return Columns(line, kTimestampColumn, kTimestampTextLength);
}

std::string_view LinePath(std::string_view line) {
  return Columns(line, kPathColumn, std::string_view::npos);
}

bool IsCommentLine(std::string_view line) { return !line.empty() && line.front() == kCommentMark; }

}  // namespace provendex
