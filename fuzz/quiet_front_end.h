// The least front end a fuzz target needs: it answers nothing, shows nothing
// and keeps the texts of the information boxes, the one way the document
// tells a person what it could not do.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "provendex/front_end.h"

namespace provendex::fuzz {

class QuietFrontEnd : public FrontEnd {
 public:
  void InformationBox(const std::string& text, const std::string&) override {
    informationTexts.push_back(text);
  }
  bool QuestionBox(const std::string&, const std::string&, bool) override { return false; }
  void InputBox(const std::string&, const std::string&, const std::string&) override {}
  std::optional<std::string> ChooseFileToOpen() override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const std::string&) override { return std::nullopt; }
  void ProcessPendingMessages() override {}
  void CloseMainWindow() override {}

  std::vector<std::string> informationTexts;
};

}  // namespace provendex::fuzz
