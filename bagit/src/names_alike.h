// Names that differ only in letter case or in their Unicode normalization
// form: distinct files on this system, one file (or a clash) on another.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace provendex {

// Every pair of distinct names in `names` whose case-folded NFC forms are
// equal. Names that are no valid UTF-8 are compared byte for byte only. The
// folded forms are held as hashes, so that millions of names take little
// memory; names whose hashes meet are compared whole.
std::vector<std::pair<std::string, std::string>> NamesAlike(const std::vector<std::string_view>& names);

}  // namespace provendex
