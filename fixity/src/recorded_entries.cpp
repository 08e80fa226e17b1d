/*
 * Maps full paths to the digest and time a list records for them. The bytes are split into lines
 * once; a first pass feeds them to the decider until it settles, and a second starts again from
 * the top under the chosen layout. A path recorded twice keeps its later entry.
 */
#include "provendex/recorded_entries.h"

#include <vector>

#include "provendex/line_layout.h"
#include "provendex/list_layout.h"

namespace provendex {
namespace {

// The views point into `bytes`, which must outlive them. "a\r\nb" gives "a" and "b", and a final
// newline adds no empty line.
std::vector<std::string_view> LinesOf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::map<std::string, RecordedEntry> RecordedEntriesOf(std::string_view listBytes, const std::string& namesFolder) {
  const std::vector<std::string_view> lines = LinesOf(listBytes);
  LayoutDecider decider;
  for (const std::string_view line : lines) {
    if (decider.Feed(line)) break;
  }
  const auto fullPath = [&namesFolder](std::string_view name) {
    // Joined without a separator, so `namesFolder` must bring its own slash: "/data/" and "a.txt"
    // make "/data/a.txt".
    return name.starts_with('/') ? std::string(name) : namesFolder + std::string(name);
  };
  std::map<std::string, RecordedEntry> entries;
  for (const std::string_view line : lines) {
    if (decider.format().layout == ListLayout::Provendex) {
      if (line.find('\x1A') != std::string_view::npos) break;  // where the reader stops
      if (!HasProvendexLayout(line)) continue;
      const std::string_view digest = LineDigest(line);
      // A line that holds the error text in place of a digest keeps its entry and time, with an
      // empty digest.
      entries[fullPath(LinePath(line))] = {digest == kErrorText ? std::string() : std::string(digest),
                                           std::string(LineTimestamp(line))};
    } else if (const auto entry = ReadEntry(decider.format(), line)) {
      entries[fullPath(entry->name)] = {entry->digest, {}};
    }
  }
  return entries;
}

}  // namespace provendex
