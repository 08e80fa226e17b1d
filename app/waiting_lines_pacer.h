// Shows the lines a running command appends, in batches, at a pace the view
// can afford. After each batch a list view lays out all its rows again,
// which takes longer the longer the list: the next batch waits kCostShare
// times as long as the last one took to show, so that showing the lines takes
// about a twentieth of the time however long the list grows (for a million
// lines, a batch about every half second). A batch waits at least kLeastWait
// (a short list still grows smoothly) and at most kMostWait.
// The waits end only at turns of the event loop, which the work runs.
#pragma once

#include <QObject>

#include <chrono>

#include "work_progress_bar.h"

class QAbstractItemView;
class QTimer;

namespace provendex {

class DigestListModel;

class WaitingLinesPacer : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kLeastWait{40};
  static constexpr std::chrono::milliseconds kMostWait{1000};
  static constexpr int kCostShare = 19;

  // An empty clock is the steady clock.
  WaitingLinesPacer(DigestListModel& model, QAbstractItemView& view, WorkClock clock, QObject* parent = nullptr);

 private:
  void ShowBatch();

  DigestListModel& model_;
  QAbstractItemView& view_;
  WorkClock clock_;
  QTimer* timer_;
  std::chrono::steady_clock::duration wait_ = kLeastWait;
};

}  // namespace provendex
