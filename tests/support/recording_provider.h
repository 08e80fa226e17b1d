// A provider for tests that digests directly and records what it was told
// ahead and what it was asked, to check that the two agree.
#pragma once

#include <string>
#include <vector>

#include "provendex/digest_provider.h"

namespace provendex::testing {

class RecordingProvider : public DigestProvider {
 public:
  bool WantsLookAhead() const override { return true; }
  void Expect(const std::vector<std::string>& paths) override {
    expected.insert(expected.end(), paths.begin(), paths.end());
  }
  bool Digest(const std::string& path, std::string& text) override {
    asked.push_back(path);
    return FileDigestProvider().Digest(path, text);
  }

  std::vector<std::string> expected, asked;
};

}  // namespace provendex::testing
