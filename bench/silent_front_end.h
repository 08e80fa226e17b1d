// A front end for benchmarks: nobody to ask, nothing to show but messages.
#pragma once

#include <cstdio>
#include <string>

#include "provendex/front_end.h"

namespace provendex::bench {

class SilentFrontEnd final : public FrontEnd {
 public:
  void InformationBox(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
};

}  // namespace provendex::bench
