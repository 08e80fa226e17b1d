/*
 * Maps the digest kind a list holds to the algorithm that computes it and back; each algorithm
 * survives the round trip, but not every kind has one.
 */
#include "provendex/list_digest_kind.h"

namespace provendex {

std::optional<DigestAlgorithm> AlgorithmOfKind(DigestKind kind) {
  switch (kind) {
    case DigestKind::Md5: return DigestAlgorithm::Md5;
    case DigestKind::Sha1: return DigestAlgorithm::Sha1;
    case DigestKind::Sha256: return DigestAlgorithm::Sha256;
    case DigestKind::Sha512: return DigestAlgorithm::Sha512;
    case DigestKind::Blake2b512: return DigestAlgorithm::Blake2b512;
    // Kinds with no algorithm here: the list reader's KindRefusal turns the empty result into a
    // refusal before any line is read in.
    case DigestKind::Sha224:
    case DigestKind::Sha384: return std::nullopt;
  }
  return std::nullopt;
}

DigestKind KindOfAlgorithm(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Md5: return DigestKind::Md5;
    case DigestAlgorithm::Sha1: return DigestKind::Sha1;
    case DigestAlgorithm::Sha256: return DigestKind::Sha256;
    case DigestAlgorithm::Sha512: return DigestKind::Sha512;
    case DigestAlgorithm::Blake2b512: return DigestKind::Blake2b512;
  }
  // Reached only by a value outside the cases above, which comes out as Md5.
  return DigestKind::Md5;
}

}  // namespace provendex
