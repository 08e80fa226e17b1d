// The window's display of a long piece of work, on the right of the status
// line: a bar (busy while the total is not known), the figures ("1200 of 5000
// files, 84.3 MB, 210.7 MB/s") and a Cancel button. The front end feeds it as
// the document reports the work. It shows itself only once the work has gone
// on for kShowAfter, so a short command never flashes it, refreshes its
// figures at most every kRefreshEvery, and hides when the work ends.
// The status text beside it keeps showing the document's own status.
#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

#include "eliding_label.h"
#include "provendex/front_end.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace provendex {

// The clock the window paces its work display and its event-loop turns by;
// a test puts its own in place to make time pass as it likes.
using WorkClock = std::function<std::chrono::steady_clock::time_point()>;

// `clock`, or the steady clock when it is empty.
inline WorkClock ClockOrSteady(WorkClock clock) {
  if (clock) return clock;
  return [] { return std::chrono::steady_clock::now(); };
}

class WorkProgressBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kShowAfter{500};
  static constexpr std::chrono::milliseconds kRefreshEvery{100};

  // An empty clock is the steady clock.
  explicit WorkProgressBar(WorkClock clock = {}, QWidget* parent = nullptr);

  void Start();
  void Advance(const WorkProgress& progress);
  void Finish();
  // Time a person spends in a dialog during the work is not work: it neither
  // counts towards showing the display nor lowers the rate.
  void RestartClock();

  QProgressBar* Bar = nullptr;
  ElidingLabel* Figures = nullptr;
  QPushButton* CancelButton = nullptr;

 signals:
  // The person asked to stop the work (once per piece of work).
  void CancelClicked();

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  void Refresh(TimePoint now);

  WorkClock clock_;
  WorkProgress last_;
  TimePoint rateStart_{};             // the rate counts from here ...
  std::uint64_t rateStartBytes_ = 0;  // ... and the bytes done since then
  TimePoint lastRefresh_{};
};

}  // namespace provendex
