// What provendex-cli's arguments ask for. Options are recognised only before
// the first operand, and "--" ends them: from the first operand on (a mode
// word is an operand too) every argument is an operand, so that any name,
// "-h" and "--x" included, can be given.
#pragma once

#include <string>
#include <vector>

namespace provendex::cli {

struct Arguments {
  bool quiet = false;
  bool help = false;     // the first of --help and --version asked for wins
  bool version = false;
  std::string unknownOption;  // the first option not known; empty: none
  // An option stood before the first operand, and no "--" ended the options:
  // a first operand that is a verb word was then meant as the verb.
  bool optionBeforeOperands = false;
  // The program's name, then every operand in order: what the command line
  // of the desktop program would hold.
  std::vector<std::string> operands;
};

// `arguments[0]` is the program's name.
Arguments ParseArguments(const std::vector<std::string>& arguments);

}  // namespace provendex::cli
