// One line of progress on standard error, rewritten in place: files done (of
// how many, when known), megabytes and rate. Shown only on a terminal, and
// only once work has gone on for a moment, so short runs print nothing.
#pragma once

#include <chrono>

#include "provendex/front_end.h"

namespace provendex::cli {

class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}

  void Start();
  void Show(const WorkProgress& progress);
  // Removes the line, so that a message or the end of the run starts clean.
  void Erase();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point started_{};
  Clock::time_point lastShown_{};
};

}  // namespace provendex::cli
