// The lines of a program's output, as the tests compare them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace provendex::testing {

// The lines of `text`, split at each line feed; a last line without one
// counts, an empty end does not.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The same, sorted: for output whose order follows a folder listing.
inline std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace provendex::testing
