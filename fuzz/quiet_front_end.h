// The least front end a fuzz target needs: it shows nothing and keeps the
// texts of the information boxes, the one way the document tells a person
// what it could not do. With nobody to ask, the document answers its own
// questions.
#pragma once

#include <string>
#include <vector>

#include "provendex/front_end.h"

namespace provendex::fuzz {

class QuietFrontEnd : public FrontEnd {
 public:
  void InformationBox(const std::string& text, const std::string&) override {
    informationTexts.push_back(text);
  }

  std::vector<std::string> informationTexts;
};

}  // namespace provendex::fuzz
