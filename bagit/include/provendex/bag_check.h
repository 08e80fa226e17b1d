// Checking a bag: whether it is complete (every file its manifests list is
// there, every payload file is listed in every payload manifest) and valid
// (complete, and every digest of every manifest, tag manifests included,
// matches). Every file that fails is named; every digest kind of every
// manifest is computed in one pass over the files, on every core. No file
// outside the bag is opened.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace provendex {

enum class BagFindingKind {
  Changed,     // a digest differs from the one a manifest holds
  Missing,     // a manifest lists it; it is not there
  New,         // a payload file no payload manifest lists
  Unreadable,  // it is there and cannot be read
  NotFetched,  // missing, and fetch.txt says where it is to come from
  Bag,         // a fault of the bag itself: its tag files, a listed path
  Unchanged,   // every digest matches (only with keepUnchanged)
};

// The word a finding's line begins with: "CHANGED", "MISSING", "NEW",
// "UNREADABLE", "NOT-FETCHED", "BAG", "OK".
std::string_view BagFindingWord(BagFindingKind kind);

struct BagFinding {
  BagFindingKind kind;
  std::string path;    // relative to the bag's folder; for Bag, the whole text
  std::string reason;  // why a file is unreadable, which kinds changed
};

struct BagCheckReport {
  // false: the folder is no bag, or its bagit.txt could not be read; why in
  // `failure`.
  bool isBag = false;
  std::string failure;
  std::string folder;   // the bag's folder as given (without bagit.txt)
  std::string version;  // as bagit.txt declares it
  std::vector<BagFinding> findings;  // faults of the bag first, then by path
  std::vector<std::string> warnings;
  std::uint64_t payloadFiles = 0;  // files found below data/
  std::uint64_t payloadBytes = 0;
  std::uint64_t bytesRead = 0;
  double seconds = 0;

  bool Valid() const;
  std::uint64_t CountOf(BagFindingKind kind) const;
};

struct BagCheckOptions {
  // Every file whose digests all match gets an Unchanged finding too.
  bool keepUnchanged = false;
};

// Checks the bag in `bag`, a folder holding bagit.txt or that file's path.
BagCheckReport CheckBag(const std::string& bag, const BagCheckOptions& options = {});

// "valid bag, 1,204 files, 3.1 GB, 2 warnings", or "not valid: 1 changed,
// 1 not listed, 1 bag error"; `sizeText` is the payload's size as the front
// end writes sizes ("3.1 GB").
std::string BagVerdict(const BagCheckReport& report, const std::string& sizeText);

}  // namespace provendex
