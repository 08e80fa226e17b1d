/*
 * Takes manifest file names apart and builds them, and maps the kind in a name to a digest
 * algorithm.
 */
#include "manifest_names.h"

#include <cctype>

namespace provendex {

std::optional<ManifestFileName> ParseManifestFileName(const std::string& name) {
  const bool payload = name.starts_with("manifest-");
  if ((!payload && !name.starts_with("tagmanifest-")) || !name.ends_with(".txt")) return std::nullopt;
  // The kind starts after the first hyphen, so it may hold hyphens itself. In
  // "tagmanifest-sha256.txt" it starts at 12 and is 22 - 4 - 12 = 6 characters long.
  const std::size_t start = name.find('-') + 1;
  if (start + 4 > name.size()) return std::nullopt;
  return ManifestFileName{payload, name.substr(start, name.size() - 4 - start)};
}

std::optional<DigestAlgorithm> ManifestKind(const std::string& kindName) {
  std::string lower;
  // tolower is undefined for a negative char, hence the cast through unsigned char.
  for (const char c : kindName) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "blake2b512") return DigestAlgorithm::Blake2b512;
  return ParseDigestAlgorithm(lower);
}

std::string ManifestFileNameOf(bool payload, DigestAlgorithm kind) {
  return std::string(payload ? "manifest-" : "tagmanifest-") + std::string(AlgorithmCommandName(kind)) + ".txt";
}

}  // namespace provendex
