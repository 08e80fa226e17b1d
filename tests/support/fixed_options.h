// A document's options for tests: the timestamp text as month/day/year with
// "/" and ":", a clock that stands still, and the path rules asked for, so
// every line a test expects is known in advance.
#pragma once

#include <utility>

#include "fixed_moment.h"
#include "provendex/digest_document.h"

namespace provendex::testing {

inline DigestDocument::Options FixedOptions(PathRules rules = PathRules::Posix,
                                            LocalClock clock = [] { return FixedMoment(); }) {
  DigestDocument::Options options;
  options.timestampFormat = TimestampFormat{};
  options.clock = std::move(clock);
  options.pathRules = rules;
  return options;
}

}  // namespace provendex::testing
