// Signal dispositions of the command-line program.
#pragma once

namespace provendex::cli {

// A write beyond the file-size limit (ulimit -f) then fails with EFBIG like
// any other failed write: the save reports it and keeps the old list whole,
// instead of the process dying without a word.
void IgnoreFileSizeLimitSignal();

}  // namespace provendex::cli
