// What the status line adds when a piece of work ends that re-checked at
// least one recorded digest: the verdict of the check in one sentence,
// beside the text that said the work finished.
#pragma once

#include <optional>
#include <string>

#include "provendex/check_report.h"

namespace provendex {

// The verdict to show beside `statusText`, the document's last status text
// at the end of the work; nothing when the work re-checked no recorded
// digest, or ended otherwise than by finishing (cancelled, an error).
std::optional<std::string> VerdictOfFinishedWork(const CheckReport& report, const std::string& statusText);

}  // namespace provendex
