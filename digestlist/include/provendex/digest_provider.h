// Where the document takes each file's digest from. The plain provider calls
// FileDigest; a parallel engine can stand in its place, digesting the paths
// it is told about ahead of time, while the document still applies each
// result in order.
#pragma once

#include <string>
#include <vector>

namespace provendex {

class DigestProvider {
 public:
  virtual ~DigestProvider() = default;
  // As FileDigest: true and the digest text, or false and `digestText` untouched.
  virtual bool Digest(const std::string& path, std::string& digestText) = 0;
  // The paths that will be asked for next, in order. A hint only: a provider
  // may ignore it, and a path announced need not be asked for.
  virtual void Expect(const std::vector<std::string>& /*paths*/) {}
};

class FileDigestProvider final : public DigestProvider {
 public:
  bool Digest(const std::string& path, std::string& digestText) override;
};

}  // namespace provendex
