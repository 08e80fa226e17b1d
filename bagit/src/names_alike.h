// Names that differ only in letter case or in their Unicode normalization
// form: distinct files on this system, one file (or a clash) on another.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace provendex {

// Every pair of distinct names in `names` whose case-folded NFC forms are
// equal. Names that are no valid UTF-8 are compared byte for byte only.
std::vector<std::pair<std::string, std::string>> NamesAlike(const std::vector<std::string>& names);

}  // namespace provendex
