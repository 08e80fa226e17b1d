// The names of a bag's manifests: manifest-KIND.txt for the payload,
// tagmanifest-KIND.txt for the tag files.
#pragma once

#include <optional>
#include <string>

#include "provendex/digest_algorithm.h"

namespace provendex {

struct ManifestFileName {
  bool payload = false;   // manifest-, not tagmanifest-
  std::string kindName;   // as written: "sha256"
};

// What the file name `name` says, or none for a file that is no manifest.
std::optional<ManifestFileName> ParseManifestFileName(const std::string& name);

// The kind a manifest's name gives (any case; "blake2b512" as some makers
// spell BLAKE2b), or none for a kind not known.
std::optional<DigestAlgorithm> ManifestKind(const std::string& kindName);

// "manifest-sha256.txt" or "tagmanifest-sha256.txt".
std::string ManifestFileNameOf(bool payload, DigestAlgorithm kind);

}  // namespace provendex
