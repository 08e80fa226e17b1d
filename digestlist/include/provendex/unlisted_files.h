// The files below a list's folder that the list does not name: what a check
// reports as new when asked to look for them, without adding them.
#pragma once

#include <string>

#include "provendex/check_report.h"
#include "provendex/digest_document.h"

namespace provendex {

// Walks `folder` (an absolute path in its long form) and every folder below
// it, and notes in `report` as new each file that `doc` has no line for,
// `listPath` itself excepted, sorted by path; and each folder that could not
// be listed, with the reason, after which the walk goes on.
void ReportUnlistedFiles(DigestDocument& doc, const std::string& folder, const std::string& listPath,
                         CheckReport& report);

}  // namespace provendex
