// The front end of provendex-cli: no person to ask and no window. Each
// information box becomes its text on standard error; the document answers
// its own questions (see front_end.h). Long work shows one line of progress
// on standard error when that is a terminal.
#pragma once

#include <cstdio>
#include <string>

#include "progress_line.h"
#include "provendex/front_end.h"
#include "standard_output.h"

namespace provendex::cli {

class CliFrontEnd final : public FrontEnd {
 public:
  explicit CliFrontEnd(bool showProgress) : progress_(showProgress) {}

  void InformationBox(const std::string& text, const std::string& /*caption*/) override {
    progress_.Erase();
    // The text keeps its own line feed: a two-line box gives two lines.
    std::fprintf(stderr, "provendex-cli: %s\n", text.c_str());
  }
  void WorkStarted() override { progress_.Start(); }
  void WorkProgressed(const WorkProgress& progress) override { progress_.Show(progress); }
  void WorkFinished(bool /*cancelled*/) override { progress_.Erase(); }
  // Told at once, one line each: a script sees which part of a tree is
  // missing from the list while the rest is still being digested.
  void FolderNotListed(const std::string& path, const std::string& reason) override {
    progress_.Erase();
    std::fprintf(stderr, "provendex-cli: cannot list folder %s: %s\n", NameOnOneLine(path).c_str(), reason.c_str());
  }
  // The same for a file whose line holds the error text though it exists.
  void FileNotRead(const std::string& path, const std::string& reason) override {
    if (!tellFilesNotRead_) return;
    progress_.Erase();
    std::fprintf(stderr, "provendex-cli: cannot read file %s: %s\n", NameOnOneLine(path).c_str(), reason.c_str());
  }
  // The verbs name such files themselves, as their lists name them.
  void LeaveFilesNotReadToTheCaller() { tellFilesNotRead_ = false; }

 private:
  ProgressLine progress_;
  bool tellFilesNotRead_ = true;
};

}  // namespace provendex::cli
