// The kind of digest a list holds (what its lines say) and the kind the
// digest engine computes: the same five kinds, named twice because the
// line layouts also recognise kinds that are not computed here (SHA-224,
// SHA-384), to refuse them by name.
#pragma once

#include <optional>

#include "provendex/digest_algorithm.h"
#include "provendex/list_layout.h"

namespace provendex {

// The kind the engine computes for a list of that kind; nothing for a kind
// the lines can hold and this program does not compute.
std::optional<DigestAlgorithm> AlgorithmOfKind(DigestKind kind);
DigestKind KindOfAlgorithm(DigestAlgorithm algorithm);

}  // namespace provendex
