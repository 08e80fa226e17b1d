// The verbs of provendex-cli: a first argument that is exactly "record",
// "check", "diff", "export", "history", "schedule" or "merge" selects one; any other first argument keeps the
// command-line processing of the desktop program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace provendex::cli {

// The arguments after the verb word.
using VerbMain = int (*)(const std::vector<std::string>& arguments);

int RecordVerb(const std::vector<std::string>& arguments);
int CheckVerb(const std::vector<std::string>& arguments);
int DiffVerb(const std::vector<std::string>& arguments);
int HistoryVerb(const std::vector<std::string>& arguments);
int ScheduleVerb(const std::vector<std::string>& arguments);
int MergeVerb(const std::vector<std::string>& arguments);

// The verb named by `word`, or nullptr.
VerbMain FindVerb(std::string_view word);

}  // namespace provendex::cli
