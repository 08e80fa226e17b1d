// The program's arguments: an optional mode word, then files, folders and
// digest-list files. Both front ends run this on their document.
#pragma once

#include <string>
#include <vector>

#include "provendex/digest_document.h"

namespace provendex {

struct CommandLineMode {
  bool updateMode = false;
  bool batch = false;
  std::size_t firstFileArgument = 1;
};

// The mode selected by argument 1 ("recalc", "update", "recalc_so",
// "update_so" in any letter case; anything else processes from argument 1).
CommandLineMode SelectCommandLineMode(const std::vector<std::string>& arguments);

// `arguments[0]` is the program itself and is never processed. In a batch
// mode each list file is written back and, at the end, the front end's
// CloseMainWindow is called.
void ProcessCommandLine(DigestDocument& doc, const std::vector<std::string>& arguments);

}  // namespace provendex
