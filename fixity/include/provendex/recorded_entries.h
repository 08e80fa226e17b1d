// What a list file recorded for each file, read from its bytes without
// touching the files: the digest and, in the program's own layout, the
// modification time. For a report that shows the recorded beside the current.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace provendex {

struct RecordedEntry {
  std::string digest;     // as the line has it; empty where the line holds the error text
  std::string timestamp;  // the program's own layout only
};

// The entries of the list whose bytes are `listBytes`, keyed by full path:
// each name resolved against `namesFolder` (ending in "/") unless it is
// absolute. Lines of no entry are passed over.
std::map<std::string, RecordedEntry> RecordedEntriesOf(std::string_view listBytes, const std::string& namesFolder);

}  // namespace provendex
