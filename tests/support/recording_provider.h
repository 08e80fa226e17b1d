// A provider for tests that digests directly and records what it was told
// ahead and what it was asked, to check that the two agree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "provendex/digest_provider.h"

namespace provendex::testing {

class RecordingProvider : public DigestProvider {
 public:
  bool WantsLookAhead() const override { return true; }
  void Expect(std::vector<std::string> paths) override {
    expected.insert(expected.end(), paths.begin(), paths.end());
    mostAhead = std::max(mostAhead, expected.size() - asked.size());
  }
  bool Digest(const std::string& path, std::string& text) override {
    asked.push_back(path);
    return FileDigestProvider().Digest(path, text);
  }

  std::vector<std::string> expected, asked;
  // The most paths ever announced and not yet asked for.
  std::size_t mostAhead = 0;
};

}  // namespace provendex::testing
