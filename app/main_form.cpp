#include "main_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <ctime>

#include "byte_text.h"
#include "check_history_dialog.h"
#include "digest_line_delegate.h"
#include "digest_list_model.h"
#include "eliding_label.h"
#include "problem_filter_model.h"
#include "provendex/command_line.h"
#include "provendex/commands.h"
#include "provendex/parallel_digest_provider.h"
#include "provendex/run_report.h"
#include "provendex/window_start.h"
#include "qel_drop_file.h"
#include "qt_front_end.h"
#include "resources.h"
#include "schedule_checks_dialog.h"
#include "status_line.h"
#include "verdict_text.h"
#include "waiting_lines_pacer.h"

namespace provendex {

namespace {

// The window's designed size, frame included.
constexpr QSize kDesignedSize(615, 159);
constexpr int kListFontPointSize = 8;
// Some platforms (offscreen, a bare X server with no window manager) never
// activate a window; the start-up then runs this long after the first show.
constexpr int kActivationFallbackMs = 300;

// The fixed-pitch font of the system, checked by measuring: some report no
// fixed pitch though every character has the same advance, and a platform
// without a desktop theme may give a proportional font.
QFont ListFont() {
  const auto isMonospaced = [](const QFont& font) {
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
    return metrics.horizontalAdvance(QLatin1Char('i')) == advance &&
           metrics.horizontalAdvance(QLatin1Char('W')) == advance &&
           metrics.horizontalAdvance(QLatin1Char('*')) == advance;
  };
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(kListFontPointSize);
  if (isMonospaced(font)) return font;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    QFont candidate(family, kListFontPointSize);
    if (isMonospaced(candidate)) return candidate;
  }
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(Setup{}, parent) {}

TMainForm::TMainForm(Setup setup, QWidget* parent) : QMainWindow(parent) {
  if (setup.frontEnd) {
    frontEnd_ = setup.frontEnd;
  } else {
    ownFrontEnd_ = std::make_unique<QtFrontEnd>(this, setup.clock);
    frontEnd_ = ownFrontEnd_.get();
  }
  errorBox_ = setup.errorBox ? std::move(setup.errorBox)
                             : [this](const std::string& text, const std::string& caption) {
                                 QtFrontEnd::ErrorBox(this, text, caption);
                               };
  startUpTimer_ = setup.startUpTimer ? std::move(setup.startUpTimer)
                                     : [this](int ms, std::function<void()> then) {
                                         QTimer::singleShot(ms, this, std::move(then));
                                       };
  ctrlKeyDown_ = setup.ctrlKeyDown ? std::move(setup.ctrlKeyDown) : [] {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  };
  document_ = std::make_unique<DigestDocument>(*frontEnd_, std::move(setup.documentOptions));
  if (ownFrontEnd_) ownFrontEnd_->SetApplicationTitle([this] { return document_->ApplicationTitle(); });
  if (ownFrontEnd_) {
    ownFrontEnd_->SetListLayout([this] { return document_->CurrentListLayout(); });
    ownFrontEnd_->SetListDigestKind([this] { return document_->ListDigestKind(); });
  }
  if (setup.digestProvider) {
    document_->SetDigestProvider(setup.digestProvider);
  } else {
    ownDigestProvider_ = std::make_unique<ParallelDigestProvider>();
    document_->SetDigestProvider(ownDigestProvider_.get());
  }

  setWindowIcon(ProgramIcon());
  createActions();
  createMenus();
  createListView();
  new WaitingLinesPacer(*model_, *Md5List, setup.clock, this);
  createStatusBar(std::move(setup.clock));
  createDropTarget();
  ApplyDocumentState();
  resize(kDesignedSize);
}

TMainForm::~TMainForm() {
  // These watch the window and the document, which go before the window's
  // children do: take them down while everything is whole.
  Md5List->viewport()->removeEventFilter(this);
  delete DropFile;
  DropFile = nullptr;
  Md5List->setModel(nullptr);
  delete model_;
  model_ = nullptr;
}

void TMainForm::createActions() {
  const auto makeAction = [this](QAction*& action, const char* caption, const char* objectName,
                                 void (TMainForm::*handler)()) {
    action = new QAction(tr(caption), this);
    action->setObjectName(QString::fromLatin1(objectName));
    connect(action, &QAction::triggered, this, handler);
    commandActions_.push_back(action);
  };
  makeAction(FileOpenMI, "&Open...", "FileOpenMI", &TMainForm::FileOpenMIClick);
  makeAction(FileOpenLessProcessingMI, "O&pen Without Processing...", "FileOpenLessProcessingMI",
             &TMainForm::FileOpenLessProcessingMIClick);
  makeAction(FileSaveMI, "&Save", "FileSaveMI", &TMainForm::FileSaveMIClick);
  FileSaveMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  makeAction(FileSaveAsMI, "Save &As...", "FileSaveAsMI", &TMainForm::SavetofileMIClick);
  makeAction(FileCloseFileMI, "&Close File", "FileCloseFileMI", &TMainForm::FileCloseFileMIClick);
  makeAction(FileExitMI, "E&xit", "FileExitMI", &TMainForm::FileExitMIClick);
  commandActions_.pop_back();  // Exit stays live while a command runs

  makeAction(ListAddMD5FileMI, "&Add a .md5 File...", "ListAddMD5FileMI", &TMainForm::ListAddMD5FileMIClick);
  makeAction(RemoveAll1, "&Remove All...", "RemoveAll1", &TMainForm::RemoveAll1Click);
  makeAction(ListClearAllMarkersMI, "Clear All &Markers", "ListClearAllMarkersMI",
             &TMainForm::ClearmarkersMIClick);
  makeAction(ListForceUpdateMI, "&Force Update", "ListForceUpdateMI", &TMainForm::ListForceUpdateMIClick);
  ListForceUpdateMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  makeAction(ListRecalculateMI, "&Recalculate", "ListRecalculateMI", &TMainForm::ListRecalculateMIClick);
  ListRecalculateMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  makeAction(ListCopyToClipboardMI, "&Copy to Clipboard", "ListCopyToClipboardMI",
             &TMainForm::CopytoclipboardMIClick);
  ListCopyToClipboardMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  makeAction(ListCalculateListDigestMI, "Calculate List &Digest", "ListCalculateListDigestMI",
             &TMainForm::MD5thelistMIClick);

  // "R" opens Remove All and Recalculate already; "h" is free in the menu.
  makeAction(ListAddCheckRecordMI, "Add C&heck Record", "ListAddCheckRecordMI",
             &TMainForm::ListAddCheckRecordMIClick);
  makeAction(ListScheduleChecksMI, "Schedule Chec&ks...", "ListScheduleChecksMI",
             &TMainForm::ListScheduleChecksMIClick);

  // The View menu changes only what the list shows, never the document, and
  // stays live while a command runs.
  ViewShowOnlyProblemsMI = new QAction(tr("Show &Only Problems"), this);
  ViewShowOnlyProblemsMI->setObjectName(QStringLiteral("ViewShowOnlyProblemsMI"));
  ViewShowOnlyProblemsMI->setCheckable(true);
  connect(ViewShowOnlyProblemsMI, &QAction::toggled, this, &TMainForm::ViewShowOnlyProblemsMIClick);
  ViewNextProblemMI = new QAction(tr("&Next Problem"), this);
  ViewNextProblemMI->setObjectName(QStringLiteral("ViewNextProblemMI"));
  ViewNextProblemMI->setShortcut(QKeySequence(Qt::Key_F8));
  connect(ViewNextProblemMI, &QAction::triggered, this, &TMainForm::ViewNextProblemMIClick);
  ViewPreviousProblemMI = new QAction(tr("&Previous Problem"), this);
  ViewPreviousProblemMI->setObjectName(QStringLiteral("ViewPreviousProblemMI"));
  ViewPreviousProblemMI->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
  connect(ViewPreviousProblemMI, &QAction::triggered, this, &TMainForm::ViewPreviousProblemMIClick);
  ViewCheckHistoryMI = new QAction(tr("Check &History..."), this);
  ViewCheckHistoryMI->setObjectName(QStringLiteral("ViewCheckHistoryMI"));
  connect(ViewCheckHistoryMI, &QAction::triggered, this, &TMainForm::ViewCheckHistoryMIClick);

  makeAction(HelpHelpMI, "&Help...", "HelpHelpMI", &TMainForm::HelpMIClick);
  makeAction(HelpAboutMI, "&About...", "HelpAboutMI", &TMainForm::HelpAboutMIClick);

  makeAction(PopupRemoveMI, "&Remove", "PopupRemoveMI", &TMainForm::PopupRemoveMIClick);
  makeAction(PopupClearMarkerMI, "Clear &Marker", "PopupClearMarkerMI", &TMainForm::PopupClearMarkerMIClick);
  makeAction(PopupForceUpdateMI, "&Force Update", "PopupForceUpdateMI", &TMainForm::PopupForceUpdateMIClick);
  makeAction(PopupRecalculateMI, "&Recalculate", "PopupRecalculateMI", &TMainForm::PopupRecalculateMIClick);

  // Esc stops a long piece of work (a folder, a list, Recalculate, one
  // large file); it is live only while one runs.
  cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelShortcut_->setEnabled(false);
  connect(cancelShortcut_, &QShortcut::activated, this, [this] { document_->RequestCancel(); });
}

void TMainForm::createMenus() {
  FileMenu = menuBar()->addMenu(tr("&File"));
  FileMenu->setObjectName(QStringLiteral("FileMenu"));
  FileMenu->addAction(FileOpenMI);
  FileMenu->addAction(FileOpenLessProcessingMI);
  FileMenu->addAction(FileSaveMI);
  FileMenu->addAction(FileSaveAsMI);
  FileMenu->addAction(FileCloseFileMI);
  N3 = FileMenu->addSeparator();
  FileMenu->addAction(FileExitMI);

  ListMenu = menuBar()->addMenu(tr("&List"));
  ListMenu->setObjectName(QStringLiteral("ListMenu"));
  ListMenu->addAction(ListAddMD5FileMI);
  ListMenu->addAction(RemoveAll1);
  ListMenu->addAction(ListClearAllMarkersMI);
  ListMenu->addAction(ListForceUpdateMI);
  ListMenu->addAction(ListRecalculateMI);
  N1 = ListMenu->addSeparator();
  ListMenu->addAction(ListCopyToClipboardMI);
  ListMenu->addAction(ListCalculateListDigestMI);
  ListMenu->addAction(ListAddCheckRecordMI);
  ListMenu->addAction(ListScheduleChecksMI);

  ViewMenu = menuBar()->addMenu(tr("&View"));
  ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
  ViewMenu->addAction(ViewShowOnlyProblemsMI);
  ViewMenu->addAction(ViewNextProblemMI);
  ViewMenu->addAction(ViewPreviousProblemMI);
  ViewMenu->addAction(ViewCheckHistoryMI);

  HelpMenu = menuBar()->addMenu(tr("&Help"));
  HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
  HelpMenu->addAction(HelpHelpMI);
  HelpMenu->addAction(HelpAboutMI);

  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
  PopupMenu->addAction(PopupRemoveMI);
  PopupMenu->addAction(PopupClearMarkerMI);
  PopupMenu->addAction(PopupForceUpdateMI);
  PopupMenu->addAction(PopupRecalculateMI);
}

void TMainForm::createListView() {
  model_ = new DigestListModel(*document_, this);
  shownLines_ = new ProblemFilterModel(*document_, model_, this);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { ForgetLastCheck(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { ForgetLastCheck(); });
  delegate_ = new DigestLineDelegate(this);

  Md5List = new QListView(this);
  Md5List->setObjectName(QStringLiteral("Md5List"));
  Md5List->setFont(ListFont());
  Md5List->setUniformItemSizes(true);
  Md5List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Md5List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Md5List->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  Md5List->setTextElideMode(Qt::ElideNone);
  Md5List->setItemDelegate(delegate_);
  Md5List->setModel(model_);
  Md5List->setContextMenuPolicy(Qt::CustomContextMenu);
  Md5List->viewport()->installEventFilter(this);
  model_->AttachSelectionModel(Md5List->selectionModel());
  connect(model_, &DigestListModel::LongestLineGrew, delegate_, &DigestLineDelegate::LongestLineGrew);
  connect(Md5List, &QWidget::customContextMenuRequested, this, &TMainForm::ShowListContextMenu);
  // Shift+F10 opens the pop-up menu from the keyboard, as the Menu key does
  // (the X11 platform makes a context-menu request of the Menu key only).
  auto* popupShortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), Md5List);
  popupShortcut->setContext(Qt::WidgetShortcut);
  connect(popupShortcut, &QShortcut::activated, this, [this] { ShowListContextMenu(KeyboardMenuPosition()); });
  connect(model_, &DigestListModel::StatusTextUpdated, this, [this] {
    verdict_.clear();
    currentLineStatus_.clear();
    ScheduleStatusUpdate();
  });
  WatchCurrentLine();
  connect(model_, &DigestListModel::CaptionUpdated, this, [this] { ScheduleStatusUpdate(); });
  setCentralWidget(Md5List);
  Md5List->setFocus();
}

void TMainForm::createStatusBar(WorkClock clock) {
  setStatusBar(new StatusLine(this));
  StatusBar = statusBar();
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  // Neither a long path nor the verdict widens the window: each label gives
  // way down to a few characters, and shows where it was cut. A path keeps
  // its start and its file name.
  StatusText = new ElidingLabel(Qt::ElideMiddle, this);
  StatusText->setObjectName(QStringLiteral("StatusText"));
  StatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusBar->addWidget(StatusText, 1);
  VerdictText = new ElidingLabel(Qt::ElideRight, this);
  VerdictText->setObjectName(QStringLiteral("VerdictText"));
  VerdictText->hide();
  StatusBar->addWidget(VerdictText);

  WorkDisplay = new WorkProgressBar(std::move(clock), this);
  StatusBar->addPermanentWidget(WorkDisplay);
  connect(WorkDisplay, &WorkProgressBar::CancelClicked, this, [this] { document_->RequestCancel(); });
  if (ownFrontEnd_) ownFrontEnd_->SetWorkDisplay(WorkDisplay);
}

void TMainForm::createDropTarget() {
  DropFile = new TQelDropFile(this);
  DropFile->setObjectName(QStringLiteral("DropFile"));
  DropFile->OnBeginFileDrop = [this](TQelDropFile& sender) { DropFileBeginFileDrop(sender); };
  DropFile->OnDropFile = [this](TQelDropFile& sender, const std::string& fileWithPath,
                                const std::string& fileName, const std::string& extension) {
    DropFileDropFile(sender, fileWithPath, fileName, extension);
  };
  DropFile->OnEndFileDrop = [this](TQelDropFile& sender) { DropFileEndFileDrop(sender); };
}

// --- The wrapper ----------------------------------------------------------------

bool TMainForm::RunCommand(const std::function<void()>& command) {
  if (busy_) {
    QApplication::beep();
    return false;
  }
  bool succeeded = false;
  SetBusy(true);
  try {
    // One command is one piece of work: Esc stops all of it.
    DigestDocument::WorkScope work(*document_);
    command();
    succeeded = true;
  } catch (const std::exception& error) {
    ShowError(error.what());
  } catch (...) {
    ShowError("Unknown error");
  }
  SetBusy(false);
  if (succeeded && !document_->Working()) NoteWorkEnded();
  ApplyDocumentState();
  return succeeded;
}

void TMainForm::SetBusy(bool busy) {
  busy_ = busy;
  for (QAction* action : commandActions_) action->setEnabled(!busy);
  DropFile->SetEnabled(!busy);
  cancelShortcut_->setEnabled(busy);
  // A command may append a million lines: the view hears of them in batches,
  // and of the last ones when the command ends.
  model_->SetBatchingAppends(busy);
}

void TMainForm::ShowError(const std::string& text) {
  ApplyDocumentState();
  errorBox_(text, document_->ApplicationTitle());
}

// The status text and the caption change with every file processed; the
// labels follow at the next turn of the event loop and at the end of every
// command, not a million times during one.
void TMainForm::ScheduleStatusUpdate() {
  if (statusUpdateScheduled_) return;
  statusUpdateScheduled_ = true;
  QTimer::singleShot(0, this, [this] { ApplyDocumentState(); });
}

void TMainForm::ApplyDocumentState() {
  statusUpdateScheduled_ = false;
  StatusText->setText(currentLineStatus_.isEmpty() ? OneLineText(FromBytes(document_->StatusText()))
                                                   : currentLineStatus_);
  VerdictText->setText(verdict_);
  VerdictText->setVisible(!verdict_.isEmpty());
  // The application title (the caption of the boxes) is the document's; it
  // is not made the application's display name, which would be appended to
  // the titles of other windows.
  const QString caption = FromBytes(document_->Caption());
  if (windowTitle() != caption) setWindowTitle(caption);
  // Between the names of a drop the view's selection follows at the turns of
  // the event loop only: copying it after each name would cost a pass over
  // the whole list per name.
  if (!reportingDrop_) model_->SyncSelectionToView();
}

void TMainForm::ShowModal(QWidget* window) {
  if (!window) return;
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->exec();
    return;
  }
  window->setWindowModality(Qt::ApplicationModal);
  window->show();
  window->raise();
  window->activateWindow();
}

// --- File menu ---------------------------------------------------------------------

void TMainForm::FileOpenMIClick() { RunCommand([this] { commands::Open(*document_); }); }

void TMainForm::FileOpenLessProcessingMIClick() {
  RunCommand([this] { commands::OpenWithoutProcessing(*document_); });
}

void TMainForm::FileSaveMIClick() { RunCommand([this] { commands::Save(*document_); }); }

void TMainForm::SavetofileMIClick() { RunCommand([this] { commands::SaveAs(*document_); }); }

void TMainForm::FileCloseFileMIClick() { RunCommand([this] { commands::CloseFile(*document_); }); }

// Not refused while a command runs: the window closes, and the program ends
// once that command is done. Nothing is asked or saved.
void TMainForm::FileExitMIClick() { close(); }

// --- List menu ---------------------------------------------------------------------

void TMainForm::ListAddMD5FileMIClick() { RunCommand([this] { commands::AddMd5File(*document_); }); }

void TMainForm::RemoveAll1Click() { RunCommand([this] { commands::RemoveAll(*document_); }); }

void TMainForm::ClearmarkersMIClick() { RunCommand([this] { commands::ClearAllMarkers(*document_); }); }

void TMainForm::ListForceUpdateMIClick() { RunCommand([this] { commands::ForceUpdate(*document_); }); }

void TMainForm::ListRecalculateMIClick() { RunCommand([this] { commands::Recalculate(*document_); }); }

void TMainForm::CopytoclipboardMIClick() {
  RunCommand([this] { QGuiApplication::clipboard()->setText(FromBytes(document_->WholeText())); });
}

void TMainForm::MD5thelistMIClick() { RunCommand([this] { commands::CalculateListDigest(*document_); }); }

void TMainForm::ListAddCheckRecordMIClick() {
  RunCommand([this] {
    if (!lastCheck_) {
      frontEnd_->InformationBox("No check has been made yet: there is nothing to record.",
                                document_->ApplicationTitle());
      return;
    }
    document_->AddCommentLine(CheckRecordLine(*lastCheck_, std::time(nullptr), PROVENDEX_RECORD_VERSION));
  });
}

// A schedule and a history belong to a list file: the one last opened or saved.
void TMainForm::ListScheduleChecksMIClick() {
  RunCommand([this] {
    if (document_->CurrentFile().empty()) {
      frontEnd_->InformationBox("Save the list to a file first: a schedule checks a list file.",
                                document_->ApplicationTitle());
      return;
    }
    ScheduleChecksDialog dialog(document_->CurrentFile(), this);
    dialog.exec();
  });
}

void TMainForm::ViewCheckHistoryMIClick() {
  if (document_->CurrentFile().empty()) {
    frontEnd_->InformationBox("Open or save a list first: the history is that of a list file.",
                              document_->ApplicationTitle());
    return;
  }
  CheckHistoryDialog dialog(document_->CurrentFile(), DefaultReportFolder(), this);
  dialog.exec();
}

void TMainForm::NoteWorkEnded() {
  const CheckReport& report = document_->CheckReportOfWork();
  const std::optional<std::string> verdict = VerdictOfFinishedWork(report, document_->StatusText());
  // Only a check that finished is the last check: a cancelled one is partial.
  if (!verdict) return;
  lastCheck_ = report;
  std::vector<std::string> newPaths;
  std::vector<std::string> damagedPaths;
  unreadableReasons_.clear();
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome == CheckOutcome::New) newPaths.push_back(finding.path);
    if (finding.outcome == CheckOutcome::Damaged) damagedPaths.push_back(finding.path);
    if (finding.outcome == CheckOutcome::Unreadable && !finding.reason.empty()) {
      unreadableReasons_.emplace(finding.path, finding.reason);
    }
  }
  KeepingCurrentLine([&] { shownLines_->SetNewPaths(std::move(newPaths)); });
  model_->SetDamagedPaths(std::move(damagedPaths));
  verdict_ = FromBytes(*verdict);
}

// Lines were removed. The verdict and the last check count the lines they
// speak of: with any of those gone they no longer hold, and the status line
// does not go on saying them beside a list that lacks them. The lines found
// new stay problems for the filter while any line is left.
void TMainForm::ForgetLastCheck() {
  lastCheck_.reset();
  unreadableReasons_.clear();
  if (!verdict_.isEmpty()) {
    verdict_.clear();
    ScheduleStatusUpdate();
  }
  if (document_->Count() == 0) shownLines_->SetNewPaths({});
}

// --- View menu ---------------------------------------------------------------------

void TMainForm::ViewShowOnlyProblemsMIClick(bool on) {
  KeepingCurrentLine([&] { ShowOnlyProblems(on); });
}

// With the filter off the view shows the model itself, as it always did;
// the filter comes between them only while it filters. The model hears of
// the filter before the view does (see DigestListModel::ShowThrough).
void TMainForm::ShowOnlyProblems(bool on) {
  if (on == shownLines_->Filtering()) return;
  QItemSelectionModel* before = Md5List->selectionModel();
  model_->AttachSelectionModel(nullptr);
  if (on) {
    model_->ShowThrough(shownLines_);
    shownLines_->SetFiltering(true);
    Md5List->setModel(shownLines_);
  } else {
    shownLines_->SetFiltering(false);
    model_->ShowThrough(nullptr);
    Md5List->setModel(model_);
  }
  before->deleteLater();  // the view made it, and does not delete it
  model_->AttachSelectionModel(Md5List->selectionModel());
  WatchCurrentLine();
}

void TMainForm::WatchCurrentLine() {
  connect(Md5List->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { NoteCurrentLine(); });
}

void TMainForm::NoteCurrentLine() {
  QString status;
  const QModelIndex current = Md5List->currentIndex();
  const int line = current.isValid() ? shownLines_->SourceRow(current.row()) : -1;
  if (line >= 0 && line < document_->Count() && !unreadableReasons_.empty()) {
    const std::string_view text = document_->Line(line);
    if (DigestListModel::KindOf(text) == DigestListModel::LineKind::Error) {
      const auto found = unreadableReasons_.find(std::string(LinePath(text)));
      if (found != unreadableReasons_.end()) {
        status = OneLineText(FromBytes("Unreadable : " + found->first + ": " + found->second));
      }
    }
  }
  if (status == currentLineStatus_) return;
  currentLineStatus_ = status;
  ScheduleStatusUpdate();
}

// The view forgets its current row when the filter shows other lines; the
// current line stays current, and in sight, when it is still shown.
void TMainForm::KeepingCurrentLine(const std::function<void()>& refilter) {
  const QModelIndex current = Md5List->currentIndex();
  const int currentLine = current.isValid() ? shownLines_->SourceRow(current.row()) : -1;
  refilter();
  const int shownRow = currentLine >= 0 ? shownLines_->ProxyRow(currentLine) : -1;
  if (shownRow >= 0) {
    const QModelIndex again = Md5List->model()->index(shownRow, 0);
    Md5List->selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
    Md5List->scrollTo(again);
  }
  model_->SyncSelectionToView();
}

void TMainForm::ViewNextProblemMIClick() { MoveToProblem(+1); }

void TMainForm::ViewPreviousProblemMIClick() { MoveToProblem(-1); }

// Makes the next problem line the current and only selected one of those
// shown, as an arrow key would; a beep when there is none that way.
void TMainForm::MoveToProblem(int step) {
  const QModelIndex current = Md5List->currentIndex();
  const int from = current.isValid() ? shownLines_->SourceRow(current.row())
                                     : (step > 0 ? -1 : document_->Count());
  const int line = shownLines_->FindProblem(from, step);
  const int row = line >= 0 ? shownLines_->ProxyRow(line) : -1;
  if (row < 0) {
    QApplication::beep();
    return;
  }
  const QModelIndex target = Md5List->model()->index(row, 0);
  Md5List->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
  Md5List->scrollTo(target);
}

// --- Help menu ---------------------------------------------------------------------

void TMainForm::HelpMIClick() { RunCommand([this] { ShowModal(helpForm_); }); }

void TMainForm::HelpAboutMIClick() { RunCommand([this] { ShowModal(aboutForm_); }); }

// --- Pop-up menu -------------------------------------------------------------------

void TMainForm::PopupRemoveMIClick() {
  RunCommand([this] {
    LeaveHiddenLinesOutOfSelection();
    commands::RemoveSelected(*document_);
  });
}

void TMainForm::PopupClearMarkerMIClick() {
  RunCommand([this] {
    LeaveHiddenLinesOutOfSelection();
    commands::ClearSelectedMarkers(*document_);
  });
}

void TMainForm::PopupForceUpdateMIClick() {
  RunCommand([this] {
    LeaveHiddenLinesOutOfSelection();
    commands::ForceUpdateSelected(*document_);
  });
}

void TMainForm::PopupRecalculateMIClick() {
  RunCommand([this] {
    LeaveHiddenLinesOutOfSelection();
    commands::RecalculateSelected(*document_);
  });
}

// While only the problems are shown, the selection the person acts on is the
// one they see: a line the filter hides may still be selected in the document
// (a re-check selects every line it wrote, a move to the next problem selects
// among the shown lines only), and a command must not remove or re-check a
// line nobody could see was chosen.
void TMainForm::LeaveHiddenLinesOutOfSelection() {
  if (!shownLines_->Filtering() || document_->SelectedCount() == 0) return;
  for (int line = 0; line < document_->Count(); ++line) {
    if (document_->Selected(line) && shownLines_->ProxyRow(line) < 0) document_->SetSelected(line, false);
  }
}

// Where a menu opened from the keyboard appears: under the current line when
// it is in sight, else at the top left of the list.
QPoint TMainForm::KeyboardMenuPosition() const {
  const QRect line = Md5List->visualRect(Md5List->currentIndex());
  if (line.isValid() && Md5List->viewport()->rect().intersects(line)) return line.bottomLeft();
  return QPoint(0, 0);
}

void TMainForm::ShowListContextMenu(const QPoint& viewportPosition) {
  PopupMenu->popup(Md5List->viewport()->mapToGlobal(viewportPosition));
}

// A right click opens the pop-up menu and leaves the selection as it is: the
// view would otherwise select the line under the pointer.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Md5List->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
        break;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Drops -------------------------------------------------------------------------

void TMainForm::DropFileBeginFileDrop(TQelDropFile& /*sender*/) {
  // A drop that arrives while a command runs (the drop target refuses drags
  // then, so only a drop already under way) is refused whole.
  if (busy_) {
    ++refusedDrops_;
    QApplication::beep();
    return;
  }
  reportingDrop_ = true;
  dropWork_.emplace(*document_);  // the whole drop is one piece of work
  dropFailed_ = !RunCommand([this] { document_->DeselectAll(); });
}

void TMainForm::DropFileDropFile(TQelDropFile& /*sender*/, const std::string& fileWithPath,
                                 const std::string& /*fileName*/, const std::string& extension) {
  // After an error the rest of the drop is dropped with it, as when the
  // error leaves the drop: one error box, not one per name.
  if (refusedDrops_ > 0 || dropFailed_) return;
  dropFailed_ = !RunCommand([&] {
    // The Ctrl key as it is now; the command then lets pending events run.
    commands::DropFile(*document_, fileWithPath, extension, ctrlKeyDown_());
  });
}

void TMainForm::DropFileEndFileDrop(TQelDropFile& /*sender*/) {
  if (refusedDrops_ > 0) {
    --refusedDrops_;
    return;
  }
  dropWork_.reset();
  reportingDrop_ = false;
  if (!dropFailed_) NoteWorkEnded();
  ApplyDocumentState();
}

// --- Start-up ----------------------------------------------------------------------

void TMainForm::SetStartUp(std::function<void()> removeSplash, std::vector<std::string> arguments,
                           int pauseMs) {
  removeSplash_ = std::move(removeSplash);
  arguments_ = std::move(arguments);
  pauseMs_ = pauseMs;
  startUpPending_ = true;
}

void TMainForm::SetDialogStartFolder(std::function<std::string()> folder) {
  if (ownFrontEnd_) ownFrontEnd_->SetStartFolder(std::move(folder));
}

void TMainForm::AddCommandAction(QAction* action) {
  action->setEnabled(!busy_);
  commandActions_.push_back(action);
}

// Closing while a command runs stops its work; the program ends as soon as
// it has returned.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (busy_) document_->RequestCancel();
  QMainWindow::closeEvent(event);
}

bool TMainForm::event(QEvent* event) {
  // The window manager frames the window after it is shown; the move or
  // resize that follows is the first moment the frame is known.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::WindowActivate)
    ApplyDesignedFrameSize();
  if (event->type() == QEvent::WindowActivate) {
    activatedOnce_ = true;
    FormActivate();
  }
  return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  ApplyDesignedFrameSize();
  if (!startUpPending_) return;
  startUpTimer_(kActivationFallbackMs, [this] {
    if (!activatedOnce_) FormActivate();
  });
}

// The designed size is the frame's. Once the window is framed, the client
// area is made that much smaller, once; a size chosen otherwise (by the
// person, by -geometry, by the window manager) is left alone. Without a
// window manager there is no frame and nothing to do.
void TMainForm::ApplyDesignedFrameSize() {
  if (!frameSizePending_ || !isVisible()) return;
  const QWindow* handle = windowHandle();
  const QMargins frame = handle ? handle->frameMargins() : QMargins();
  if (frame.isNull()) return;
  frameSizePending_ = false;
  if (size() != kDesignedSize) return;
  resize(kDesignedSize.shrunkBy(frame));
}

// Runs on every activation; only the first one (with a start-up set) does
// anything: the window is painted, the splash stays for the pause, then goes,
// and the command line is handled. The pause does not block the event loop,
// but no command or drop is taken until the command line is done.
void TMainForm::FormActivate() {
  if (!startUpPending_) return;
  startUpPending_ = false;
  SetBusy(true);
  QCoreApplication::processEvents();
  startUpTimer_(pauseMs_, [this] { FinishStartUp(); });
}

void TMainForm::FinishStartUp() {
  SetBusy(false);
  if (removeSplash_) {
    removeSplash_();
    removeSplash_ = nullptr;
  }
  ProcessCommandLine();
}

// "--show-problems" before the command line (as a notification's action
// starts the window): the rest is handled as ever, with View > Show Only
// Problems on from the start, so that the problems show as they are found.
void TMainForm::ProcessCommandLine() {
  std::vector<std::string> arguments = arguments_;
  if (arguments.size() > 1 && arguments[1] == kShowProblemsOption) {
    arguments.erase(arguments.begin() + 1);
    ViewShowOnlyProblemsMI->setChecked(true);
  }
  RunCommand([this, &arguments] { provendex::ProcessCommandLine(*document_, arguments); });
}

}  // namespace provendex
