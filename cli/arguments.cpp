/*
 * Reads the arguments once from left to right: options set flags until the first operand or "--",
 * and the rest is copied untouched. Help, version and an unknown option return at once, leaving
 * only the program's name among the operands.
 */
#include "arguments.h"

#include <cstddef>

namespace provendex::cli {

Arguments ParseArguments(const std::vector<std::string>& arguments) {
  Arguments parsed;
  if (arguments.empty()) return parsed;
  parsed.operands.push_back(arguments[0]);
  std::size_t index = 1;
  for (; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "--") {
      parsed.optionBeforeOperands = false;
      ++index;
      break;
    }
    // "-" alone is a name like any other.
    if (argument.size() < 2 || argument[0] != '-') break;
    parsed.optionBeforeOperands = true;
    if (argument == "--quiet" || argument == "-q") {
      parsed.quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      parsed.help = true;
      return parsed;
    } else if (argument == "--version") {
      parsed.version = true;
      return parsed;
    } else {
      parsed.unknownOption = argument;
      return parsed;
    }
  }
  // With "-q -- -h", index stands on "-h", which becomes an operand; after options alone it equals
  // the size and nothing is added.
  parsed.operands.insert(parsed.operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(index),
                         arguments.end());
  return parsed;
}

}  // namespace provendex::cli
