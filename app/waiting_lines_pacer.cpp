#include "waiting_lines_pacer.h"

#include <QAbstractItemView>
#include <QTimer>

#include <algorithm>

#include "digest_list_model.h"

namespace provendex {

WaitingLinesPacer::WaitingLinesPacer(DigestListModel& model, QAbstractItemView& view, WorkClock clock,
                                     QObject* parent)
    : QObject(parent),
      model_(model),
      view_(view),
      clock_(ClockOrSteady(std::move(clock))),
      timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &WaitingLinesPacer::ShowBatch);
  connect(&model_, &DigestListModel::LinesWaiting, this, [this] {
    if (!timer_->isActive()) timer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(wait_));
  });
}

void WaitingLinesPacer::ShowBatch() {
  const auto start = clock_();
  const int rowsBefore = model_.rowCount();
  model_.ShowWaitingLines();
  if (model_.rowCount() == rowsBefore) return;
  // The view would lay out its rows at its next turn; it does so now, so
  // that the cost of the batch is known.
  view_.doItemsLayout();
  // Selected as the document has them, in the same paint.
  model_.SyncSelectionToView();
  wait_ = std::clamp<std::chrono::steady_clock::duration>(kCostShare * (clock_() - start), kLeastWait, kMostWait);
}

}  // namespace provendex
