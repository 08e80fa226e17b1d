#include "work_progress_bar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <optional>

namespace provendex {

namespace {

constexpr int kBarWidth = 100;
constexpr int kBarMinimumWidth = 24;

// Figures in the person's own way of writing numbers ("182,940", "2,067.4").
QString Count(std::uint64_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }
QString Megabytes(double bytes) { return QLocale().toString(bytes / 1e6, 'f', 1); }

// "1,200 of 5,000 files, 84.3 MB, 210.7 MB/s"; without the total when it is
// not known, and with "found so far" while a folder's walk still adds to it;
// "0 of 1 files, 812.3 of 3,221.2 MB, ..." when the size of the whole work
// is known.
QString FiguresText(std::uint64_t filesDone, std::optional<std::uint64_t> filesTotal, bool totalGrowing,
                    double bytes, std::optional<double> bytesTotal, double bytesPerSecond) {
  QString files = filesTotal ? QStringLiteral("%1 of %2 files").arg(Count(filesDone), Count(*filesTotal))
                             : QStringLiteral("%1 files").arg(Count(filesDone));
  if (filesTotal && totalGrowing) files += QStringLiteral(" found so far");
  const QString size = bytesTotal ? QStringLiteral("%1 of %2").arg(Megabytes(bytes), Megabytes(*bytesTotal))
                                  : Megabytes(bytes);
  return QStringLiteral("%1, %2 MB, %3 MB/s").arg(files, size, Megabytes(bytesPerSecond));
}

// The bar's steps when it shows bytes: fine enough for any width.
constexpr int kByteSteps = 10000;

}  // namespace

WorkProgressBar::WorkProgressBar(WorkClock clock, QWidget* parent)
    : QWidget(parent),
      clock_(ClockOrSteady(std::move(clock))) {
  setObjectName(QStringLiteral("WorkProgress"));
  Bar = new QProgressBar(this);
  Bar->setObjectName(QStringLiteral("WorkProgressBar"));
  Bar->setTextVisible(false);
  // In a narrow window the bar and the figures give way rather than widen it.
  Bar->setMinimumWidth(kBarMinimumWidth);
  Bar->setMaximumWidth(kBarWidth);
  Figures = new ElidingLabel(Qt::ElideRight, this);
  Figures->setObjectName(QStringLiteral("WorkFigures"));
  CancelButton = new QPushButton(tr("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("WorkCancelButton"));
  // The list keeps the keyboard focus (and Esc) while the button is clicked.
  CancelButton->setFocusPolicy(Qt::NoFocus);
  connect(CancelButton, &QPushButton::clicked, this, [this] {
    CancelButton->setEnabled(false);  // the work stops at the next file or wait
    emit CancelClicked();
  });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Bar);
  layout->addWidget(Figures);
  layout->addWidget(CancelButton);
  hide();
}

void WorkProgressBar::Start() {
  last_ = WorkProgress{};
  rateStart_ = clock_();
  rateStartBytes_ = 0;
  CancelButton->setEnabled(true);
  Figures->clear();
  Figures->SetLeastPreferredWidth(0);
  hide();
}

void WorkProgressBar::Advance(const WorkProgress& progress) {
  last_ = progress;
  const TimePoint now = clock_();
  if (isHidden()) {
    if (now - rateStart_ < kShowAfter) return;
    Refresh(now);
    show();
    return;
  }
  if (now - lastRefresh_ >= kRefreshEvery) Refresh(now);
}

void WorkProgressBar::Finish() { hide(); }

void WorkProgressBar::RestartClock() {
  rateStart_ = clock_();
  rateStartBytes_ = last_.bytesDone;
}

void WorkProgressBar::Refresh(TimePoint now) {
  lastRefresh_ = now;
  // A drop of single files and folders learns its total folder by folder:
  // while more files are done than are known of, the total means nothing.
  // While a walk still finds files the bar is busy: its end is not known yet.
  const bool totalKnown = last_.filesTotal > 0 && last_.filesDone <= last_.filesTotal;
  // With the size of the work known the bar follows the bytes, so that one
  // large file moves it while it is read, not only once it is done.
  const bool bytesTotalKnown = totalKnown && !last_.filesTotalGrowing && last_.bytesTotal > 0;
  if (bytesTotalKnown) {
    const std::uint64_t done = std::min(last_.bytesDone, last_.bytesTotal);
    Bar->setRange(0, kByteSteps);
    Bar->setValue(static_cast<int>(static_cast<double>(done) / static_cast<double>(last_.bytesTotal) * kByteSteps));
  } else if (totalKnown && !last_.filesTotalGrowing) {
    const auto clampToInt = [](std::uint64_t n) { return static_cast<int>(std::min<std::uint64_t>(n, INT_MAX)); };
    Bar->setRange(0, clampToInt(last_.filesTotal));
    Bar->setValue(clampToInt(last_.filesDone));
  } else {
    Bar->setRange(0, 0);  // busy
  }

  const double seconds = std::chrono::duration<double>(now - rateStart_).count();
  const double bytesSinceStart = static_cast<double>(last_.bytesDone - rateStartBytes_);
  Figures->setText(FiguresText(last_.filesDone, totalKnown ? std::optional(last_.filesTotal) : std::nullopt,
                               last_.filesTotalGrowing, static_cast<double>(last_.bytesDone),
                               bytesTotalKnown ? std::optional(static_cast<double>(last_.bytesTotal)) : std::nullopt,
                               seconds > 0 ? bytesSinceStart / seconds : 0.0));
  // The figures only widen during one piece of work: the status line does
  // not shift back and forth as digits come and go. When they do widen, the
  // status line is laid out at once, before the next paint could show them
  // cut. They ask for that room, and take it where the window has it.
  if (Figures->sizeHint().width() > Figures->LeastPreferredWidth()) {
    Figures->SetLeastPreferredWidth(Figures->sizeHint().width());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}

}  // namespace provendex
