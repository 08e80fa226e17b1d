// A digest of any kind computed over bytes fed in pieces, and the digest of
// one whole file of any kind.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "provendex/digest_algorithm.h"
#include "provendex/file_digest.h"
#include "provendex/md5.h"

namespace provendex {

class StreamingDigest {
 public:
  // Ready for the first bytes, unless the kind is not available (see
  // Available).
  explicit StreamingDigest(DigestAlgorithm algorithm);
  ~StreamingDigest();
  StreamingDigest(const StreamingDigest&) = delete;
  StreamingDigest& operator=(const StreamingDigest&) = delete;

  DigestAlgorithm Algorithm() const { return algorithm_; }
  // false when libcrypto refused the kind; `Unavailable` says why. Updates
  // are then ignored and Finish gives no digest.
  bool Available() const { return unavailable_.empty(); }
  const std::string& Unavailable() const { return unavailable_; }

  // Feeds `length` bytes; any length, 0 included, any number of times.
  void Update(const unsigned char* input, std::size_t length);
  // Writes AlgorithmDigestSize bytes into `digest` and starts over for the
  // next message. false (nothing written) when the kind is not available.
  bool Finish(unsigned char* digest);
  // The digest in hexadecimal; empty when the kind is not available.
  std::string FinishText();
  // Drops the bytes fed so far, as after Finish.
  void Restart();

 private:
  struct EvpContext;
  struct EvpContextDeleter {
    void operator()(EvpContext* context) const;
  };

  DigestAlgorithm algorithm_;
  MD5_CTX md5_;
  std::unique_ptr<EvpContext, EvpContextDeleter> evp_;
  std::string unavailable_;
};

// The digest of `size` bytes at `input`, in hexadecimal; empty when the kind
// is not available.
std::string DigestOfBytes(DigestAlgorithm algorithm, const unsigned char* input, std::size_t size);

// FileDigest for any kind: the same files are refused, and a read that fails
// part-way, or goes past ReadingBound, gives no digest. For MD5 it is
// FileDigest itself. A kind libcrypto refuses gives false with
// kDigestAlgorithmUnavailable, before the file is opened.
bool FileDigestOf(DigestAlgorithm algorithm, const std::string& path, std::string& digestText,
                  int& errorNumber);

}  // namespace provendex
