/*
 * Runs a bag check on a worker thread and shows its report in a dialog. Check clears the last
 * result and starts the thread, which posts the finished report back to the window's thread; there
 * Show fills the lines, the verdict and the notes box, then emits CheckEnded. The window has one
 * worker at a time, as Check and the destructor both join the previous one first.
 */
#include "bag_check_window.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QStatusBar>
#include <QVBoxLayout>

#include "eliding_label.h"
#include "provendex/check_report.h"

namespace provendex {
namespace {

QString FromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

BagCheckWindow::BagCheckWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BagCheckWindow"));
  setWindowTitle(tr("Check Bag"));
  resize(640, 420);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Lines = new QListWidget(this);
  Lines->setObjectName(QStringLiteral("BagLines"));
  layout->addWidget(Lines);
  auto* statusLine = new QStatusBar(this);
  StatusText = new ElidingLabel(Qt::ElideMiddle, this);
  VerdictText = new ElidingLabel(Qt::ElideRight, this);
  statusLine->addWidget(StatusText, 1);
  statusLine->addWidget(VerdictText);
  layout->addWidget(statusLine);
}

BagCheckWindow::~BagCheckWindow() {
  // Destroying a std::thread that is still joinable ends the program, and the worker uses this
  // window, so it must finish first.
  if (worker_.joinable()) worker_.join();
}

QString BagCheckWindow::LineOf(const BagFinding& finding) {
  return QString::fromLatin1(BagFindingWord(finding.kind)) + QLatin1Char(' ') + FromBytes(finding.path);
}

QString BagCheckWindow::NotesOf(const BagCheckReport& report) {
  QStringList notes;
  if (!report.isBag) notes << FromBytes(report.failure);
  for (const BagFinding& finding : report.findings) {
    if (finding.kind == BagFindingKind::Bag) notes << FromBytes(finding.path);
  }
  for (const std::string& warning : report.warnings) notes << tr("Warning: ") + FromBytes(warning);
  return notes.join(QLatin1Char('\n'));
}

void BagCheckWindow::Check(const std::string& folder) {
  // Assigning over a joinable std::thread also ends the program. The join blocks the caller until
  // the earlier check is done.
  if (worker_.joinable()) worker_.join();
  Lines->clear();
  VerdictText->clear();
  StatusText->setText(tr("Checking bag %1 ...").arg(FromBytes(folder)));
  worker_ = std::thread([this, folder] {
    BagCheckOptions options;
    options.keepUnchanged = true;
    BagCheckReport report = CheckBag(folder, options);
    // Widgets may be touched only on the GUI thread, so Show runs as a queued call. The report
    // moves into the lambda and so outlives the worker.
    QMetaObject::invokeMethod(this, [this, report = std::move(report)] { Show(report); }, Qt::QueuedConnection);
  });
}

void BagCheckWindow::Show(const BagCheckReport& report) {
  // The payload's files, and any tag file that failed; the bag's faults go
  // to the box at the end.
  for (const BagFinding& finding : report.findings) {
    if (finding.kind == BagFindingKind::Bag) continue;
    // An unchanged "data/a" gets a line, an unchanged "bagit.txt" does not.
    if (finding.kind == BagFindingKind::Unchanged && !finding.path.starts_with("data/")) continue;
    Lines->addItem(LineOf(finding));
  }
  StatusText->setText(tr("Checked bag %1").arg(FromBytes(report.folder)));
  VerdictText->setText(FromBytes(BagVerdict(report, GroupedCount(report.payloadBytes) + " bytes")));
  const QString notes = NotesOf(report);
  if (!notes.isEmpty()) {
    delete NotesBox;
    NotesBox = new QMessageBox(QMessageBox::Information, windowTitle(), notes, QMessageBox::Ok, this);
    NotesBox->setObjectName(QStringLiteral("BagNotesBox"));
    // open() returns at once, so CheckEnded is emitted while the box is still up.
    NotesBox->open();
  }
  emit CheckEnded();
}

}  // namespace provendex
