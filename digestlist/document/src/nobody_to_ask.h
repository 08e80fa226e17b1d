// The asker of a document whose front end has no person to ask (the
// command-line tool, the benchmarks): what an unattended run must do, which
// is to change nothing nobody agreed to.
#pragma once

#include <optional>
#include <string>

#include "provendex/front_end.h"

namespace provendex {

class NobodyToAsk final : public PersonAsker {
 public:
  bool QuestionBox(const std::string&, const std::string&, bool) override { return false; }
  void InputBox(const std::string&, const std::string&, const std::string&) override {}
  std::optional<std::string> ChooseFileToOpen() override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const std::string&) override { return std::nullopt; }
  // The owner of the document ends the run itself.
  void CloseMainWindow() override {}
};

}  // namespace provendex
