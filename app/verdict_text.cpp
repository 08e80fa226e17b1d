#include "verdict_text.h"

#include <string_view>

namespace provendex {

namespace {

// The texts that end work which finished: a file or a list processed, the
// whole list or the selection re-digested, and the list read that then
// became the current file (the caption still names it).
bool SaysWorkFinished(std::string_view text) {
  return text == "Finished" || text.starts_with("Finished : ") || text == "Update finished" ||
         text == "Recalculate finished" || text.starts_with("Current file is now ");
}

}  // namespace

std::optional<std::string> VerdictOfFinishedWork(const CheckReport& report, const std::string& statusText) {
  if (report.FilesChecked() == 0 || !SaysWorkFinished(statusText)) return std::nullopt;
  return CheckVerdict(report);
}

}  // namespace provendex
