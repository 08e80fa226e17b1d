/*
 * Maps a verb word, matched exactly and with case, to the function that runs it. Any other word
 * gives nullptr, so test the result before calling.
 */
#include "verbs.h"

#include "bag_verbs.h"
#include "verb_export.h"

namespace provendex::cli {

VerbMain FindVerb(std::string_view word) {
  if (word == "record") return RecordVerb;
  if (word == "check") return CheckVerb;
  if (word == "diff") return DiffVerb;
  if (word == "export") return ExportVerb;
  if (word == "history") return HistoryVerb;
  if (word == "schedule") return ScheduleVerb;
  if (word == "bag") return BagVerb;
  if (word == "merge") return MergeVerb;
  return nullptr;
}

}  // namespace provendex::cli
