// Telling a collection that could not be reached (its disk not mounted)
// from one whose files are all gone: when no file a list names was found,
// and the folder that holds them all is absent, or empty as a mount point
// with nothing mounted on it is, the honest finding is one sentence about
// that folder, not a MISSING line for every file.
#pragma once

#include <optional>
#include <string>

#include "provendex/check_report.h"

namespace provendex {

// The folder that holds every file of `report`, when the check found none
// of them (every file checked missing, at least one) and that folder is
// absent or empty; none otherwise. Absolute paths in, an absolute folder
// out, without a trailing "/" and with "." and ".." taken out.
std::optional<std::string> UnreachableCollectionFolder(const CheckReport& report);

}  // namespace provendex
