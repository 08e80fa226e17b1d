// Finding the files of a bag's payload: every file below data/, hidden ones
// too. A link is followed only to a regular file inside the bag; anything
// else that is no regular file is named, not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace provendex {

struct PayloadFile {
  std::string path;  // relative to the bag's folder: "data/x"
  std::uint64_t size = 0;
};

struct PayloadProblem {
  std::string path;    // relative to the bag's folder
  std::string reason;  // "is a link that leads out of the bag (not followed)"
};

struct PayloadWalk {
  std::vector<PayloadFile> files;  // sorted by path
  std::vector<PayloadProblem> problems;
};

// Walks `bagFolder`/`top` (a folder). One folder is open at a time, so a
// deep tree needs no more descriptors than a shallow one.
PayloadWalk WalkPayload(const std::string& bagFolder, const std::string& top);

// Whether `path` (relative to `bagFolder`), with every link in it followed,
// still lies inside the bag; `bagReal` is the bag folder's real path.
bool StaysInsideBag(const std::string& bagReal, const std::string& bagFolder, const std::string& path);

}  // namespace provendex
