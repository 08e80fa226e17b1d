// Where the document takes each file's digest from. The plain provider calls
// FileDigest; a parallel engine can stand in its place, digesting the paths
// it is told about ahead of time, while the document still applies each
// result in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "provendex/digest_algorithm.h"

namespace provendex {

class DigestProvider {
 public:
  virtual ~DigestProvider() = default;
  // As FileDigest: true and the digest text, or false and `digestText` untouched.
  virtual bool Digest(const std::string& path, std::string& digestText) = 0;
  // After Digest returned false: why, as FileDigest gives it (an error
  // number, or kFileNeverEnds); 0 when it is not known.
  int LastErrorNumber() const { return lastErrorNumber_; }
  // The paths that will be asked for next, in order. A hint only: a provider
  // may ignore it, and a path announced need not be asked for.
  virtual void Expect(std::vector<std::string> /*paths*/) {}
  // Whether `path` was announced and not yet asked for: its digest is then
  // under way, and asking for it is the first look at the file.
  virtual bool Expects(const std::string& /*path*/) const { return false; }
  // Whether Expect is worth the document's while: announcing costs a walk
  // of the folder ahead of processing it.
  virtual bool WantsLookAhead() const { return false; }
  // Drops whatever was announced and not yet asked for (work was cancelled).
  virtual void Reset() {}
  // The kind of digest asked for and announced from now on; MD5 at first. A
  // provider that digests ahead keeps what was announced for another kind
  // queued for that kind: a document made for the next list starts with
  // MD5 before it reads the list's kind.
  virtual void SetAlgorithm(DigestAlgorithm algorithm) { algorithm_ = algorithm; }
  DigestAlgorithm Algorithm() const { return algorithm_; }
  // Bytes of the files whose digests were handed out, for progress displays.
  std::uint64_t BytesDigested() const { return bytesDigested_; }
  // Bytes read so far, the work done ahead included: what a display shows
  // while one file takes long.
  virtual std::uint64_t BytesReadSoFar() const { return bytesDigested_; }
  // Called now and then while Digest waits for a file that takes long, so a
  // window can repaint, show progress and take a Cancel meanwhile. The hook
  // answers whether the digest is still wanted: on false Digest stops
  // reading the file and returns false (the caller knows why).
  void SetWaitingHook(std::function<bool()> hook) { waitingHook_ = std::move(hook); }

 protected:
  // FileDigest here and now, its size counted in BytesDigested.
  bool DigestNow(const std::string& path, std::string& digestText);

  DigestAlgorithm algorithm_ = DigestAlgorithm::Md5;
  std::uint64_t bytesDigested_ = 0;
  int lastErrorNumber_ = 0;
  std::function<bool()> waitingHook_;
};

class FileDigestProvider final : public DigestProvider {
 public:
  bool Digest(const std::string& path, std::string& digestText) override;
};

}  // namespace provendex
