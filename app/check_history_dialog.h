// View > Check History...: the check records of the current list as a table,
// and a painted chart of the files checked and the problems found over time;
// a run whose report is kept opens it (a row's double click, a point's click).
#pragma once

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

#include "provendex/check_history.h"

class QTableWidget;

namespace provendex {

// The chart: one point per run, files checked as a line, problems as bars.
class CheckHistoryChart : public QWidget {
  Q_OBJECT

 public:
  explicit CheckHistoryChart(const std::vector<CheckRecord>& records, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {480, 180}; }
  // The run whose point is at `position`, or -1.
  int RunAt(QPoint position) const;

 signals:
  void RunClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPointF PointOf(std::size_t index, std::uint64_t value, std::uint64_t top) const;
  QRectF Plot() const;
  const std::vector<CheckRecord>& records_;
};

class CheckHistoryDialog : public QDialog {
  Q_OBJECT

 public:
  // `absoluteList`: the list file whose records are shown; `reportFolder`:
  // where the runs' reports are kept.
  CheckHistoryDialog(const std::string& absoluteList, const std::string& reportFolder, QWidget* parent = nullptr);

  const std::vector<CheckRecord>& Records() const { return records_; }
  QTableWidget* Table() const { return table_; }
  CheckHistoryChart* Chart() const { return chart_; }

 private:
  void OpenReport(int index);

  std::vector<CheckRecord> records_;
  QTableWidget* table_ = nullptr;
  CheckHistoryChart* chart_ = nullptr;
};

}  // namespace provendex
