/*
 * Parses the options of a verb and makes the texts verbs print. ParseVerbArguments() reads left to
 * right, files each argument as a flag, a value or an operand, and stops at the first mistake with
 * `error` set; printing it and choosing the status is left to the verb, through VerbUsageError().
 * Lines about files go through FindingLine() to standard output, where a failed write is
 * remembered and not returned here.
 */
#include "verb_arguments.h"

#include <cstdio>

#include "provendex/check_report.h"
#include "standard_output.h"
#include "verbs_usage.h"

namespace provendex::cli {

VerbArguments ParseVerbArguments(const std::vector<std::string>& arguments,
                                 std::initializer_list<VerbOption> options) {
  VerbArguments parsed;
  bool optionsEnded = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // An empty argument and a lone "-" are shorter than two characters and so count as operands.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      // Parsing goes on, so a later mistake can still set `error`; BagVerb() looks at `help`
      // first.
      parsed.help = true;
      continue;
    }
    // A long option may carry its value after "=": --base=DIR.
    const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
    // With no "=", `equals` is npos and substr keeps the whole argument.
    const std::string_view given = std::string_view(argument).substr(0, equals);
    const VerbOption* match = nullptr;
    for (const VerbOption& option : options) {
      if (given == option.longName || (!option.shortName.empty() && given == option.shortName)) match = &option;
    }
    if (match == nullptr) {
      parsed.error = "unknown option '" + std::string(given) + "'";
      return parsed;
    }
    const std::string name(match->longName);
    if (equals != std::string::npos) {
      if (!match->takesValue) {
        parsed.error = "option '" + name + "' takes no value";
        return parsed;
      }
      // Split at the first "=": --info=a=b gives a=b, and --info= gives an empty value.
      parsed.values[name] = argument.substr(equals + 1);
      parsed.allValues[name].push_back(parsed.values[name]);
      continue;
    }
    if (!match->takesValue) {
      parsed.flags.insert(name);
      continue;
    }
    if (index + 1 >= arguments.size()) {
      parsed.error = "option '" + argument + "' needs a value";
      return parsed;
    }
    // The next argument is taken whatever it looks like, even "--" or "-h", and the loop steps
    // over it.
    parsed.values[name] = arguments[++index];
    parsed.allValues[name].push_back(parsed.values[name]);
  }
  return parsed;
}

int VerbUsageError(std::string_view verb, const std::string& problem) {
  std::fprintf(stderr, "provendex-cli %.*s: %s\n%sTry 'provendex-cli --help'.\n",
               static_cast<int>(verb.size()), verb.data(), problem.c_str(), kVerbUsageLines);
  return kVerbFailed;
}

int VerbHelp() {
  // A failed write does not show in the returned status; main() checks standard output after the
  // verb.
  WriteToStandardOutput(std::string(kVerbUsageLines) + kVerbHelpText);
  return kVerbClean;
}

std::string CountOf(std::uint64_t count, std::string_view singular, std::string_view plural) {
  return GroupedCount(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1000) return CountOf(bytes, "byte", "bytes");
  constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // Tenths of the unit, rounded, by hand: printf would write the locale's
  // decimal comma beside the fixed "," of the thousands.
  std::uint64_t divisor = 100;  // bytes per tenth of a kilobyte
  std::size_t unit = 0;
  // Tested on the rounded figure so that 1000.0 kB does not appear: 999,949 bytes give 9999
  // tenths, 999.9 kB, while 999,950 give 10000 and move on to 1.0 MB.
  while ((bytes + divisor / 2) / divisor >= 10000 && unit + 1 < std::size(kUnits)) {
    divisor *= 1000;
    ++unit;
  }
  const std::uint64_t tenths = (bytes + divisor / 2) / divisor;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

const char* OutcomeTag(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::Unchanged: return "OK";
    case CheckOutcome::Changed: return "CHANGED";
    case CheckOutcome::Missing: return "MISSING";
    case CheckOutcome::Unreadable: return "UNREADABLE";
    case CheckOutcome::New: return "NEW";
    case CheckOutcome::UnlistedFolder: return "UNLISTED-FOLDER";
    case CheckOutcome::Damaged: return "DAMAGED";
  }
  // Reached only by a value that matches none of the cases.
  return "?";
}

void PrintTagged(std::string_view word, std::string_view path) {
  WriteToStandardOutput(FindingLine(word, path));
}

void PrintTagged(std::string_view word, std::string_view path, std::string_view reason) {
  std::string line = FindingLine(word, path);
  // The reason holds no line break: it goes before the line's end.
  if (!reason.empty()) line.insert(line.size() - 1, std::string(": ").append(reason));
  WriteToStandardOutput(line);
}

}  // namespace provendex::cli
