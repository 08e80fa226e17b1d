// A provider for tests that keeps its caller waiting, as a large file does:
// for each file it calls the waiting hook a given number of times before it
// digests the file, and stops when the hook says the digest is no longer
// wanted. It records whether each path was announced before it was asked.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "provendex/digest_provider.h"

namespace provendex::testing {

class HeldProvider : public DigestProvider {
 public:
  explicit HeldProvider(int waitsPerFile) : waitsPerFile_(waitsPerFile) {}

  bool WantsLookAhead() const override { return true; }
  void Expect(std::vector<std::string> paths) override {
    expected.insert(expected.end(), paths.begin(), paths.end());
  }
  bool Digest(const std::string& path, std::string& text) override {
    asked.push_back(path);
    if (std::find(expected.begin(), expected.end(), path) == expected.end()) unannounced.push_back(path);
    for (int i = 0; i < waitsPerFile_; ++i) {
      ++waits;
      if (onWait) onWait();
      if (waitingHook_ && !waitingHook_()) {
        ++abandoned;
        return false;
      }
    }
    return FileDigestProvider().Digest(path, text);
  }

  std::function<void()> onWait;  // runs before each call of the waiting hook
  std::vector<std::string> expected, asked, unannounced;
  int waits = 0;      // waiting-hook calls so far
  int abandoned = 0;  // digests stopped by the hook

 private:
  int waitsPerFile_;
};

}  // namespace provendex::testing
