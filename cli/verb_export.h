// provendex-cli export: a list written out in md5sum's layout.
#pragma once

#include <string>
#include <vector>

namespace provendex::cli {

// `arguments` are those after the verb word:
//   provendex-cli export [--format=gnu|bsd] LIST
// Writes LIST to standard output as md5sum (gnu, the default) or
// "md5sum --tag" (bsd) writes a list, its paths relative to LIST's folder.
// Returns the exit status: 0 when every line was written, 1 when some line
// could not be (a file recorded as unreadable, a line not understood), 2 when
// LIST could not be read, standard output not written, or the arguments were
// wrong.
int ExportVerb(const std::vector<std::string>& arguments);

}  // namespace provendex::cli
