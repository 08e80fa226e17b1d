#include "qt_front_end.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

#include "byte_text.h"

namespace provendex {

namespace {

// The lists of the other digest kinds, by the names their tools give them.
const QString kOtherKindsType = QStringLiteral(
    "SHA and BLAKE2b lists (*.sha1 *.sha256 *.sha512 *.b2 SHA1SUMS SHA256SUMS SHA512SUMS B2SUMS)");

const QStringList& ListFileFilters() {
  static const QStringList filters{QStringLiteral("MD5 files (*.md5)"), kOtherKindsType,
                                   QStringLiteral("All files (*)")};
  return filters;
}

// The save dialog's file types: the program's own layout, md5sum's, the
// lists of sha256sum and sha512sum, and one that names no layout.
const QString kOwnListType = QStringLiteral("MD5 files (*.md5)");
const QString kMd5sumListType = QStringLiteral("md5sum list (*.md5)");
const QString kSha256ListType = QStringLiteral("SHA-256 list (*.sha256)");
const QString kSha512ListType = QStringLiteral("SHA-512 list (*.sha512)");
const QStringList& SaveFileFilters() {
  static const QStringList filters{kOwnListType, kMd5sumListType, kSha256ListType, kSha512ListType,
                                   QStringLiteral("All files (*)")};
  return filters;
}

std::optional<ListLayout> LayoutOfType(const QString& filter) {
  if (filter == kOwnListType) return ListLayout::Provendex;
  if (filter == kMd5sumListType || filter == kSha256ListType || filter == kSha512ListType) return ListLayout::Gnu;
  return std::nullopt;
}

std::optional<DigestKind> KindOfType(const QString& filter) {
  if (filter == kOwnListType || filter == kMd5sumListType) return DigestKind::Md5;
  if (filter == kSha256ListType) return DigestKind::Sha256;
  if (filter == kSha512ListType) return DigestKind::Sha512;
  return std::nullopt;
}

// The type offered first: that of the list's layout and kind.
QString TypeOffered(ListLayout layout, DigestKind kind) {
  if (kind == DigestKind::Sha256) return kSha256ListType;
  if (kind == DigestKind::Sha512) return kSha512ListType;
  if (kind != DigestKind::Md5) return QStringLiteral("All files (*)");
  return layout == ListLayout::Provendex ? kOwnListType : kMd5sumListType;
}

// The file name's ending for that type.
QString SuffixOfType(const QString& filter) {
  if (filter == kSha256ListType) return QStringLiteral("sha256");
  if (filter == kSha512ListType) return QStringLiteral("sha512");
  return QStringLiteral("md5");
}

// A box that offers only Yes and No has no answer for Esc or for closing
// its window: either would choose No for the person ("Clear the list?" No
// merges the other list into this one). Only a button answers it.
class OnlyButtonsAnswer : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
    if (event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// Plain text always: a path may hold "<" and must not be read as markup.
int ShowBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text, const std::string& caption,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, FromBytes(caption), FromBytes(text), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  OnlyButtonsAnswer onlyButtons;
  if (buttons == (QMessageBox::Yes | QMessageBox::No)) {
    box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                       ~Qt::WindowCloseButtonHint);
    box.installEventFilter(&onlyButtons);
  }
  return box.exec();
}

std::optional<std::string> RunOpenDialog(QWidget* window, const std::string& startFolder) {
  QFileDialog dialog(window, QStringLiteral("Open digest list"));
  if (!startFolder.empty()) dialog.setDirectory(FromBytes(startFolder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(ListFileFilters());
  dialog.setDefaultSuffix(QStringLiteral("md5"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToBytes(dialog.selectedFiles().constFirst());
}

std::optional<std::string> RunSaveDialog(QWidget* window, const std::string& startFolder,
                                         const std::string& fileName, ListLayout offered, DigestKind kind,
                                         std::optional<ListLayout>& chosenLayout,
                                         std::optional<DigestKind>& chosenKind) {
  QFileDialog dialog(window, QStringLiteral("Save digest list"));
  if (!startFolder.empty()) dialog.setDirectory(FromBytes(startFolder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(SaveFileFilters());
  dialog.selectNameFilter(TypeOffered(offered, kind));
  dialog.setDefaultSuffix(SuffixOfType(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [&dialog](const QString& filter) { dialog.setDefaultSuffix(SuffixOfType(filter)); });
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!fileName.empty()) dialog.selectFile(FromBytes(fileName));
  // The folder typed must exist: the save could only fail there. The person
  // is told and chooses again, in the same dialog.
  while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString folder = QFileInfo(chosen).absolutePath();
    if (QFileInfo(folder).isDir()) {
      chosenLayout = LayoutOfType(dialog.selectedNameFilter());
      chosenKind = KindOfType(dialog.selectedNameFilter());
      return ToBytes(chosen);
    }
    ShowBox(window, QMessageBox::Warning,
            ToBytes(QStringLiteral("The folder %1 does not exist.\nChoose a folder that exists.").arg(folder)),
            ToBytes(dialog.windowTitle()), QMessageBox::Ok, QMessageBox::Ok);
  }
  return std::nullopt;
}

}  // namespace

QtFrontEnd::QtFrontEnd(QWidget* window, WorkClock clock)
    : window_(window),
      clock_(ClockOrSteady(std::move(clock))) {}

void QtFrontEnd::InformationBox(const std::string& text, const std::string& caption) {
  ShowBox(window_, QMessageBox::NoIcon, text, caption, QMessageBox::Ok, QMessageBox::Ok);
  DialogClosed();
}

bool QtFrontEnd::QuestionBox(const std::string& text, const std::string& caption, bool questionIcon) {
  const bool yes = ShowBox(window_, questionIcon ? QMessageBox::Question : QMessageBox::NoIcon, text, caption,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
  DialogClosed();
  return yes;
}

void QtFrontEnd::ErrorBox(QWidget* parent, const std::string& text, const std::string& caption) {
  ShowBox(parent, QMessageBox::Critical, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void QtFrontEnd::InputBox(const std::string& caption, const std::string& prompt,
                          const std::string& initialValue) {
  QInputDialog dialog(window_);
  dialog.setWindowTitle(FromBytes(caption));
  dialog.setLabelText(FromBytes(prompt));
  dialog.setTextValue(FromBytes(initialValue));
  // The value is there to be copied: select it, in the fixed font, whole.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(initialValue.size() + 4, QLatin1Char('0'))));
    edit->selectAll();
  }
  dialog.exec();
  DialogClosed();
}

std::optional<std::string> QtFrontEnd::ChooseFileToOpen() {
  std::optional<std::string> chosen = RunOpenDialog(window_, startFolder_ ? startFolder_() : std::string());
  DialogClosed();
  return chosen;
}

std::optional<std::string> QtFrontEnd::ChooseFileToSave(const std::string& fileName) {
  std::optional<std::string> chosen =
      RunSaveDialog(window_, startFolder_ ? startFolder_() : std::string(), fileName,
                    listLayout_ ? listLayout_() : ListLayout::Provendex,
                    listDigestKind_ ? listDigestKind_() : DigestKind::Md5, chosenSaveLayout_, chosenSaveKind_);
  DialogClosed();
  return chosen;
}

void QtFrontEnd::ProcessPendingMessages() {
  const TimePoint turnStart = clock_();
  if (lastRunEnded_ && turnStart - *lastRunEnded_ < nextRunAfter_) return;
  QCoreApplication::processEvents();
  const TimePoint turnEnd = clock_();
  // A turn lays out the whole list again, which grows with the list: keep
  // the turns to about a fifth of the time, but never let input wait long.
  nextRunAfter_ = std::clamp<std::chrono::steady_clock::duration>(kWorkPerTurnCost * (turnEnd - turnStart),
                                                                   kMinimumInterval, kMaximumInterval);
  lastRunEnded_ = turnEnd;
}

void QtFrontEnd::WorkStarted() {
  if (workDisplay_) workDisplay_->Start();
}

void QtFrontEnd::WorkProgressed(const WorkProgress& progress) {
  if (workDisplay_) workDisplay_->Advance(progress);
  ProcessPendingMessages();
}

void QtFrontEnd::WorkFinished(bool /*cancelled: the document says so in its status text*/) {
  if (workDisplay_) workDisplay_->Finish();
  if (unlistedFolders_.Empty()) return;
  InformationBox(unlistedFolders_.TakeText(),
                 applicationTitle_ ? applicationTitle_() : QGuiApplication::applicationDisplayName().toStdString());
}

void QtFrontEnd::FolderNotListed(const std::string& path, const std::string& reason) {
  unlistedFolders_.Add(path, reason);
}

void QtFrontEnd::DialogClosed() {
  if (workDisplay_) workDisplay_->RestartClock();
}

void QtFrontEnd::CloseMainWindow() {
  if (window_) window_->close();
}

}  // namespace provendex
