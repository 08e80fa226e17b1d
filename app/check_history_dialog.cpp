/*
 * Reads the check records out of a list file and shows them as a painted chart above a table. The
 * dialog's constructor does all the loading and building; afterwards a click on a chart point or a
 * double click on a row leads to OpenReport, with the index into the records as the common key.
 * The chart holds a reference to the dialog's vector and not a copy, so the records are filled in
 * before the chart is created and must not change unnoticed by it.
 */
#include "check_history_dialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "byte_text.h"
#include "provendex/list_bytes.h"

namespace provendex {
namespace {

// In pixels; RunAt accepts clicks up to twice this distance from a point on either axis.
constexpr double kPointRadius = 4;

}  // namespace

CheckHistoryChart::CheckHistoryChart(const std::vector<CheckRecord>& records, QWidget* parent)
    : QWidget(parent), records_(records) {
  setObjectName(QStringLiteral("CheckHistoryChart"));
  setMinimumHeight(140);
}

// The 40 pixels on the left hold the scale's numbers, which paintEvent draws between x 0 and 36.
QRectF CheckHistoryChart::Plot() const { return QRectF(rect()).adjusted(40, 12, -12, -20); }

// Spreads the runs evenly over the plot's width and scales the value against top. With a plot 400
// wide and 100 high, index 1 of 3 lies 200 from the left, and value 50 of top 200 lies 25 above
// the bottom. A single run is centred, which also avoids dividing by zero, and a top of 0 puts
// every point on the base line.
QPointF CheckHistoryChart::PointOf(std::size_t index, std::uint64_t value, std::uint64_t top) const {
  const QRectF plot = Plot();
  const double x = records_.size() == 1 ? plot.center().x()
                                        : plot.left() + plot.width() * double(index) / double(records_.size() - 1);
  const double y = plot.bottom() - (top == 0 ? 0 : plot.height() * double(value) / double(top));
  return {x, y};
}

// Computes top just as paintEvent does, so that the places tested are those painted. Where the
// squares of two points overlap, the earlier run wins.
int CheckHistoryChart::RunAt(QPoint position) const {
  std::uint64_t top = 0;
  for (const CheckRecord& record : records_) top = std::max(top, record.files);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const QPointF point = PointOf(i, records_[i].files, top);
    if (std::abs(point.x() - position.x()) <= kPointRadius * 2 && std::abs(point.y() - position.y()) <= kPointRadius * 2) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CheckHistoryChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plot = Plot();
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  if (records_.empty()) {
    painter.drawText(plot, Qt::AlignCenter, tr("No check records yet"));
    return;
  }
  // The scale follows the files checked alone; the problem bars are measured against the same top.
  std::uint64_t top = 0;
  for (const CheckRecord& record : records_) top = std::max(top, record.files);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QRectF(0, plot.top() - 6, 36, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(top));
  painter.drawText(QRectF(0, plot.bottom() - 6, 36, 12), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  // Problems: red bars on the same scale, at least a few pixels when any.
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const std::uint64_t problems = records_[i].Problems();
    if (problems == 0) continue;
    const QPointF base = PointOf(i, 0, top);
    // In a plot 100 high with a top of 1000, 3 problems would be 0.3 pixels high, so the bar is
    // raised to 4.
    const double height = std::max(4.0, base.y() - PointOf(i, problems, top).y());
    painter.fillRect(QRectF(base.x() - 3, base.y() - height, 6, height), QColor(200, 30, 30));
  }
  // Files checked: a line through the points; a point with a report is filled.
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  for (std::size_t i = 1; i < records_.size(); ++i) {
    painter.drawLine(PointOf(i - 1, records_[i - 1].files, top), PointOf(i, records_[i].files, top));
  }
  // Painted after the line, so that a point without a report covers it and looks hollow.
  for (std::size_t i = 0; i < records_.size(); ++i) {
    painter.setBrush(records_[i].reportHtml.empty() ? palette().color(QPalette::Base)
                                                    : palette().color(QPalette::Highlight));
    painter.drawEllipse(PointOf(i, records_[i].files, top), kPointRadius, kPointRadius);
  }
}

void CheckHistoryChart::mousePressEvent(QMouseEvent* event) {
  if (const int run = RunAt(event->position().toPoint()); run >= 0) emit RunClicked(run);
}

CheckHistoryDialog::CheckHistoryDialog(const std::string& absoluteList, const std::string& reportFolder,
                                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Check History"));
  setObjectName(QStringLiteral("CheckHistoryDialog"));
  std::string error;
  // If the list can't be read, the dialog still opens: parsing goes on with an empty text, and the
  // label shows the error instead of the path.
  const std::optional<std::string> bytes = ReadListBytes(absoluteList, error);
  records_ = CheckRecordsIn(bytes.value_or(""));
  // Must come before the table is filled, as the report column is written once and not refreshed.
  if (!reportFolder.empty()) FindRunReports(records_, reportFolder, absoluteList);

  auto* layout = new QVBoxLayout(this);
  auto* listLabel = new QLabel(FromBytes(bytes ? absoluteList : error));
  // Without this, QLabel could take a path containing markup characters for rich text.
  listLabel->setTextFormat(Qt::PlainText);
  layout->addWidget(listLabel);
  // Created without a parent; adding it to the layout makes the dialog its owner, as with the
  // table and the buttons.
  chart_ = new CheckHistoryChart(records_);
  layout->addWidget(chart_);
  // A column of damaged files only where a check found some, as the records
  // name damage only where there is some.
  const bool damage = std::any_of(records_.begin(), records_.end(),
                                  [](const CheckRecord& record) { return record.damaged > 0; });
  QStringList headers = {tr("Checked (UTC)"), tr("Files"), tr("Changed")};
  if (damage) headers << tr("Damaged");
  headers << tr("Missing") << tr("Unreadable") << tr("New") << tr("Report");
  table_ = new QTableWidget(static_cast<int>(records_.size()), static_cast<int>(headers.size()));
  table_->setObjectName(QStringLiteral("CheckHistoryTable"));
  table_->setHorizontalHeaderLabels(headers);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const CheckRecord& record = records_[i];
    const int row = static_cast<int>(i);
    table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(record.when)));
    // The order must match the headers. The report cell takes the column after the counts: 6
    // without the damage column, 7 with it.
    std::vector<std::uint64_t> counts = {record.files, record.changed};
    if (damage) counts.push_back(record.damaged);
    counts.insert(counts.end(), {record.missing, record.unreadable, record.added});
    int column = 1;
    for (const std::uint64_t count : counts) {
      auto* item = new QTableWidgetItem(QString::number(count));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column++, item);
    }
    table_->setItem(row, column, new QTableWidgetItem(record.reportHtml.empty() ? QStringLiteral("-") : tr("open")));
  }
  table_->resizeColumnsToContents();
  layout->addWidget(table_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The Close button has the reject role, so it arrives as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Sorting is not turned on, so a row's number is also its record's index.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenReport(row); });
  connect(chart_, &CheckHistoryChart::RunClicked, this, &CheckHistoryDialog::OpenReport);
  resize(640, 420);
}

void CheckHistoryDialog::OpenReport(int index) {
  // The index is not checked here: it must come from a table row or from RunAt with -1 filtered
  // out. A run without a report does nothing.
  const std::string& page = records_[static_cast<std::size_t>(index)].reportHtml;
  if (!page.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(FromBytes(page)));
}

}  // namespace provendex
