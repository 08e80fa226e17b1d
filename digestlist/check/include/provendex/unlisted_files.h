// The files below a list's folder that the list does not name: what a check
// reports as new when asked to look for them, without adding them.
#pragma once

#include <functional>
#include <string>

#include "provendex/check_report.h"

namespace provendex {

// Whether a list has a line for a path (the check asks its document).
using IsListed = std::function<bool(const std::string& path)>;

// Walks `folder` (an absolute path in its long form) and every folder below
// it, and notes in `report` as new each file that `isListed` denies,
// `listPath` itself excepted, sorted by path; and each folder that could not
// be listed, with the reason, after which the walk goes on.
void ReportUnlistedFiles(const IsListed& isListed, const std::string& folder, const std::string& listPath,
                         CheckReport& report);

}  // namespace provendex
