// The check record of a run appended to its list, and nothing else: no
// entry changes and no new digest is taken in, so that a scheduled check
// never makes the next one clean.
#pragma once

#include <string>

namespace provendex {

// Appends `recordLine` (a "# Checked ..." comment, without line end) to the
// list file at `listPath`, with the line end the list already uses (CR LF
// for the program's own lists), after its last line and, with `ownLayout`
// (the program's own layout, whose reader stops at a 0x1A), before a 0x1A
// that ends it. The file is replaced whole, keeping its owner, mode and links, as
// a save does; the caller holds the list's writers' lock. False, with
// `error` set to a sentence, when the list was left as it was.
bool AppendCheckRecord(const std::string& listPath, const std::string& recordLine, bool ownLayout,
                       std::string& error);

// The bytes of a list with the record appended, as AppendCheckRecord writes it.
std::string WithCheckRecord(const std::string& listBytes, const std::string& recordLine, bool ownLayout);

}  // namespace provendex
