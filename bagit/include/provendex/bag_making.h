// Making a bag of a folder in place: its contents moved (never copied) under
// data/, then bag-info.txt, one payload manifest per digest kind and the tag
// manifests, and bagit.txt last, so that a folder is declared a bag only
// when it is whole. The moves are recorded first: a run that was cut short
// is finished by the next one. And re-making the manifests of an existing
// bag whose payload changed, the payload untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "provendex/bag_tags.h"
#include "provendex/digest_algorithm.h"

namespace provendex {

struct BagMakingOptions {
  // The payload manifests' kinds. Empty: SHA-512 and SHA-256 for a new bag,
  // the kinds of its manifests for an update.
  std::vector<DigestAlgorithm> kinds;
  std::vector<BagInfoField> info;  // added to bag-info.txt in this order
  std::string softwareAgent;       // "provendex-cli 1.0.0"
  std::string date;                // Bagging-Date: "2026-12-17"
};

struct BagMakingResult {
  bool made = false;
  std::string error;  // why the bag was not made (or not updated)
  // Each payload file or folder that could not be read, "data/x: reason";
  // the bag is then not declared (or its manifests not rewritten).
  std::vector<std::string> unreadable;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The record of the moves a run makes, in the folder being bagged.
inline constexpr const char* kBaggingJournal = ".provendex-bagging";

BagMakingResult MakeBag(const std::string& folder, const BagMakingOptions& options);
BagMakingResult UpdateBag(const std::string& folder, const BagMakingOptions& options);

}  // namespace provendex
