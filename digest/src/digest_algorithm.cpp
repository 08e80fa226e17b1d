// The table of digest kinds, and asking libcrypto whether it computes one.
#include "provendex/digest_algorithm.h"

#include <array>
#include <cctype>

#include "provendex/md5.h"
#include "provendex/streaming_digest.h"

namespace provendex {
namespace {

// Keeps one row of names and digest size per algorithm and answers lookups from it. The accessors
// index the table by enumerator value, while parsing and listing walk it in row order.
// Availability is not in the table: it is found by constructing a StreamingDigest and asking it.
struct AlgorithmFacts {
  DigestAlgorithm algorithm;
  std::string_view displayName;
  std::string_view commandName;
  std::size_t digestSize;
};

// Row order must follow the enumerators' numeric values, because FactsOf uses the value as an
// index without comparing the algorithm field.
constexpr std::array<AlgorithmFacts, 5> kAlgorithms{{
    {DigestAlgorithm::Md5, "MD5", "md5", kMd5DigestSize},
    {DigestAlgorithm::Sha1, "SHA-1", "sha1", 20},
    {DigestAlgorithm::Sha256, "SHA-256", "sha256", 32},
    {DigestAlgorithm::Sha512, "SHA-512", "sha512", 64},
    {DigestAlgorithm::Blake2b512, "BLAKE2b", "blake2b", 64},
}};

const AlgorithmFacts& FactsOf(DigestAlgorithm algorithm) {
  return kAlgorithms[static_cast<std::size_t>(algorithm)];
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the casts from char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string_view AlgorithmDisplayName(DigestAlgorithm algorithm) { return FactsOf(algorithm).displayName; }
std::string_view AlgorithmCommandName(DigestAlgorithm algorithm) { return FactsOf(algorithm).commandName; }
std::size_t AlgorithmDigestSize(DigestAlgorithm algorithm) { return FactsOf(algorithm).digestSize; }
std::size_t AlgorithmHexLength(DigestAlgorithm algorithm) { return 2 * FactsOf(algorithm).digestSize; }

// Matches command names only: "SHA256" is found, but the display form "SHA-256" gives nullopt.
std::optional<DigestAlgorithm> ParseDigestAlgorithm(std::string_view name) {
  for (const AlgorithmFacts& facts : kAlgorithms) {
    if (SameIgnoringCase(name, facts.commandName)) return facts.algorithm;
  }
  return std::nullopt;
}

std::string KnownDigestAlgorithmNames() {
  std::string names;
  for (const AlgorithmFacts& facts : kAlgorithms) {
    if (!names.empty()) names += ", ";
    names += facts.commandName;
  }
  return names;
}

// Writes reason only when the answer is false.
bool DigestAlgorithmAvailable(DigestAlgorithm algorithm, std::string& reason) {
  const StreamingDigest digest(algorithm);
  if (digest.Available()) return true;
  reason = digest.Unavailable();
  return false;
}

}  // namespace provendex
