// A front end for benchmarks: nobody to ask, nothing to show but messages.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "provendex/front_end.h"

namespace provendex::bench {

class SilentFrontEnd final : public FrontEnd {
 public:
  void InformationBox(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  bool QuestionBox(const std::string&, const std::string&, bool) override { return false; }
  void InputBox(const std::string&, const std::string&, const std::string&) override {}
  std::optional<std::string> ChooseFileToOpen() override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const std::string&) override { return std::nullopt; }
  void ProcessPendingMessages() override {}
  void CloseMainWindow() override {}
};

}  // namespace provendex::bench
