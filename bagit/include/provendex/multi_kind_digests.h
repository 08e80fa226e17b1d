// Digests of many files in several kinds at once: each file is read once,
// and every piece read feeds one running digest per kind. Files are spread
// over one worker thread per core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "provendex/digest_algorithm.h"

namespace provendex {

struct MultiKindJob {
  std::string path;                    // opened as given
  std::vector<DigestAlgorithm> kinds;  // the kinds wanted, each once
  // Results: as FileDigestOf gives them, one hexadecimal digest per kind in
  // the order of `kinds` when `opened`.
  bool opened = false;
  int errorNumber = 0;
  std::uint64_t bytes = 0;
  std::vector<std::string> digests;
};

// Fills in the results of every job; `workers` 0 means one per core.
void DigestEveryKind(std::vector<MultiKindJob>& jobs, unsigned workers = 0);

}  // namespace provendex
