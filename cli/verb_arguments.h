// What the verbs share: their exit statuses, the parsing of their options,
// usage errors, and the texts of a summary line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "provendex/check_report.h"

namespace provendex::cli {

constexpr int kVerbClean = 0;
constexpr int kVerbProblems = 1;  // a file changed, went missing, could not be read, ...
constexpr int kVerbFailed = 2;    // a list not opened or not written; bad arguments

struct VerbArguments {
  std::set<std::string> flags;                 // the flags given, by their long name
  std::map<std::string, std::string> values;   // options that take a value: the last one given
  std::map<std::string, std::vector<std::string>> allValues;  // every value, in order
  std::vector<std::string> operands;
  std::string error;                           // why the arguments are wrong; empty when right
  bool help = false;

  bool Has(const std::string& flag) const { return flags.contains(flag); }
};

struct VerbOption {
  std::string_view longName;   // "--quiet"
  std::string_view shortName;  // "-q", or empty
  bool takesValue = false;
};

// Options may stand anywhere before "--"; everything after it is an operand,
// so a file named like an option stays reachable. "-" alone is an operand.
// An option that takes a value has it in the next argument, or after "=" in
// its long form ("--output=LIST").
VerbArguments ParseVerbArguments(const std::vector<std::string>& arguments,
                                 std::initializer_list<VerbOption> options);

// Prints the problem and the verb's usage line on standard error; returns
// the exit status of a usage error.
int VerbUsageError(std::string_view verb, const std::string& problem);
// Prints the verbs' help on standard output.
int VerbHelp();

// "1 file", "10,000 files".
std::string CountOf(std::uint64_t count, std::string_view singular, std::string_view plural);
// "715.2 MB": decimal units, one decimal place; "512 bytes" under a kilobyte.
std::string SizeText(std::uint64_t bytes);

// The word a check prints before a path: "CHANGED", "MISSING", "OK", ...
const char* OutcomeTag(CheckOutcome outcome);

// Writes "WORD path\n" to standard output, in md5sum's escaped form when
// the path holds a line feed, a carriage return or a backslash (see
// FindingLine); a failed write is told at the end of the run.
void PrintTagged(std::string_view word, std::string_view path);
// "UNREADABLE path: Permission denied": the same with why, when known
// (empty: the line is as above).
void PrintTagged(std::string_view word, std::string_view path, std::string_view reason);

}  // namespace provendex::cli
