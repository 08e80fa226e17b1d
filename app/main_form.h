// TMainForm: the program's main window. Its list Md5List shows the document
// (a DigestDocument, through DigestListModel); its menus, pop-up menu and drop
// target call the window-free commands of provendex::commands. Every handler
// runs inside one wrapper (RunCommand) that shows an error raised inside a
// command in an error box and goes on.
//
// While a command runs, the pending events it lets run (a list being read
// turns the event loop between its lines, a folder being digested after each
// file) could start another command or a drop inside it. The window refuses
// that: the actions are disabled and the drop target takes no drop until the
// running command ends; a command that still arrives (a queued key press) is
// refused with a beep. Esc, or the Cancel button of the work display that
// long work shows in the status line, stops the running work; a large file
// still being read is left unread and gets no line. Files are digested ahead on every core (ParallelDigestProvider)
// while the document still writes the lines one by one.
// File > Exit and the close box stay live: they stop the work, the window
// closes, and the program ends as soon as the command has returned.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "eliding_label.h"
#include "provendex/digest_document.h"
#include "work_progress_bar.h"

class QAction;
class QLabel;
class QShortcut;
class QListView;
class QMenu;
class QStatusBar;

namespace provendex {

class DigestLineDelegate;
class DigestListModel;
class ParallelDigestProvider;
class ProblemFilterModel;
class QtFrontEnd;
class TQelDropFile;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  using StartUpTimer = std::function<void(int ms, std::function<void()> then)>;

  // What a test puts in place of the real collaborators; whatever is left
  // empty is the real one.
  struct Setup {
    InteractiveFrontEnd* frontEnd = nullptr;  // nullptr: Qt dialogs over this window
    DigestDocument::Options documentOptions;
    // The error box; empty: a QMessageBox with the critical icon.
    std::function<void(const std::string& text, const std::string& caption)> errorBox;
    // Whether a Ctrl key is down now; empty: asks the window system.
    std::function<bool()> ctrlKeyDown;
    // Where the document takes digests from; nullptr: the window's own
    // ParallelDigestProvider.
    DigestProvider* digestProvider = nullptr;
    // Paces the work display and the event-loop turns of the Qt front end;
    // empty: the steady clock.
    WorkClock clock;
    // Runs `then` once `ms` milliseconds of the start-up have passed (the
    // wait for a first activation, the pause before the command line);
    // empty: a timer of the event loop.
    StartUpTimer startUpTimer;
  };

  explicit TMainForm(QWidget* parent = nullptr);
  explicit TMainForm(Setup setup, QWidget* parent = nullptr);
  ~TMainForm() override;

  DigestDocument& Document() { return *document_; }
  DigestListModel& Model() { return *model_; }
  // The problem filter: while it filters, the list view shows it in place of
  // the model; otherwise it passes every line through.
  ProblemFilterModel& ShownLines() { return *shownLines_; }
  bool Busy() const { return busy_; }

  // Start-up (main.cpp): the windows the Help and About commands show, and
  // what the first activation does: after `pauseMs` the splash is removed
  // (`removeSplash`) and `arguments` (argument 0 is the program) are handled;
  // "--show-problems" as argument 1 turns View > Show Only Problems on first.
  void SetHelpForm(QWidget* helpForm) { helpForm_ = helpForm; }
  void SetAboutForm(QWidget* aboutForm) { aboutForm_ = aboutForm; }
  void SetStartUp(std::function<void()> removeSplash, std::vector<std::string> arguments, int pauseMs);

  // For what extends the window (WindowMemory, RecentListsMenu): the folder
  // the open and save dialogs start in, an action that is disabled like the
  // window's own while a command runs, and the one wrapper every command
  // runs in. RunCommand returns false when the command was refused (another
  // one is running) or raised an error.
  void SetDialogStartFolder(std::function<std::string()> folder);
  void AddCommandAction(QAction* action);
  bool RunCommand(const std::function<void()>& command);

  // The window's parts, named as its design names them.
  QListView* Md5List = nullptr;
  QStatusBar* StatusBar = nullptr;
  ElidingLabel* StatusText = nullptr;  // the status line's one text
  ElidingLabel* VerdictText = nullptr;  // beside it: the verdict of the last check, while it stands
  WorkProgressBar* WorkDisplay = nullptr;  // right of it while long work runs
  TQelDropFile* DropFile = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction* PopupRemoveMI = nullptr;
  QAction* PopupClearMarkerMI = nullptr;
  QAction* PopupForceUpdateMI = nullptr;
  QAction* PopupRecalculateMI = nullptr;
  QMenu* FileMenu = nullptr;
  QAction* FileOpenMI = nullptr;
  QAction* FileOpenLessProcessingMI = nullptr;
  QAction* FileSaveMI = nullptr;
  QAction* FileSaveAsMI = nullptr;
  QAction* FileCloseFileMI = nullptr;
  QAction* N3 = nullptr;
  QAction* FileExitMI = nullptr;
  QMenu* ListMenu = nullptr;
  QAction* ListAddMD5FileMI = nullptr;
  QAction* RemoveAll1 = nullptr;
  QAction* ListClearAllMarkersMI = nullptr;
  QAction* ListForceUpdateMI = nullptr;
  QAction* ListRecalculateMI = nullptr;
  QAction* N1 = nullptr;
  QAction* ListCopyToClipboardMI = nullptr;
  QAction* ListCalculateListDigestMI = nullptr;
  QAction* ListAddCheckRecordMI = nullptr;
  QAction* ListScheduleChecksMI = nullptr;
  QMenu* ViewMenu = nullptr;
  QAction* ViewShowOnlyProblemsMI = nullptr;
  QAction* ViewNextProblemMI = nullptr;
  QAction* ViewPreviousProblemMI = nullptr;
  QAction* ViewCheckHistoryMI = nullptr;
  QMenu* HelpMenu = nullptr;
  QAction* HelpHelpMI = nullptr;
  QAction* HelpAboutMI = nullptr;

  // Event handlers, named after the part and the event.
  void FileOpenMIClick();
  void FileOpenLessProcessingMIClick();
  void FileSaveMIClick();
  void SavetofileMIClick();
  void FileCloseFileMIClick();
  void FileExitMIClick();
  void ListAddMD5FileMIClick();
  void RemoveAll1Click();
  void ClearmarkersMIClick();
  void ListForceUpdateMIClick();
  void ListRecalculateMIClick();
  void CopytoclipboardMIClick();
  void MD5thelistMIClick();
  void ListAddCheckRecordMIClick();
  void ListScheduleChecksMIClick();
  void ViewShowOnlyProblemsMIClick(bool on);
  void ViewNextProblemMIClick();
  void ViewPreviousProblemMIClick();
  void ViewCheckHistoryMIClick();
  void HelpMIClick();
  void HelpAboutMIClick();
  void PopupRemoveMIClick();
  void PopupClearMarkerMIClick();
  void PopupForceUpdateMIClick();
  void PopupRecalculateMIClick();
  void DropFileBeginFileDrop(TQelDropFile& sender);
  void DropFileDropFile(TQelDropFile& sender, const std::string& fileWithPath,
                        const std::string& fileName, const std::string& extension);
  // Shows the state the drop left.
  void DropFileEndFileDrop(TQelDropFile& sender);
  void FormActivate();
  void ProcessCommandLine();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createListView();
  void createStatusBar(WorkClock clock);
  void createDropTarget();

  void SetBusy(bool busy);
  void ShowError(const std::string& text);
  void ShowModal(QWidget* window);
  void ShowListContextMenu(const QPoint& viewportPosition);
  QPoint KeyboardMenuPosition() const;
  void ScheduleStatusUpdate();
  void ApplyDocumentState();
  // A piece of work ended: a check it made becomes the last check, and its
  // verdict stands in the status line until the next status text.
  void NoteWorkEnded();
  void ForgetLastCheck();
  void MoveToProblem(int step);
  // The current line's own status text follows the view's current row.
  void WatchCurrentLine();
  // Why the file of the current line could not be read, when it is an
  // unreadable line of the last check; else nothing, and the document's
  // status text shows.
  void NoteCurrentLine();
  // Deselects, in the document, the selected lines the problem filter hides.
  void LeaveHiddenLinesOutOfSelection();
  void KeepingCurrentLine(const std::function<void()>& refilter);
  // The view shows the model itself, or the problem lines through the filter.
  void ShowOnlyProblems(bool on);
  void FinishStartUp();
  void ApplyDesignedFrameSize();

  std::unique_ptr<QtFrontEnd> ownFrontEnd_;
  InteractiveFrontEnd* frontEnd_ = nullptr;
  // Declared before the document, so that it outlives the document's use.
  std::unique_ptr<ParallelDigestProvider> ownDigestProvider_;
  std::unique_ptr<DigestDocument> document_;
  DigestListModel* model_ = nullptr;
  ProblemFilterModel* shownLines_ = nullptr;
  // The last piece of work that re-checked a recorded digest, for Add Check
  // Record; forgotten, with its verdict, when lines are removed.
  std::optional<CheckReport> lastCheck_;
  QString verdict_;  // shown beside the document's status text until its next one
  // Why each file of the last check could not be read, by its path as its
  // line has it.
  std::unordered_map<std::string, std::string> unreadableReasons_;
  // Shown in place of the document's status text while an unreadable line
  // is current, until the document sets its next one.
  QString currentLineStatus_;
  DigestLineDelegate* delegate_ = nullptr;
  std::function<void(const std::string&, const std::string&)> errorBox_;
  std::function<bool()> ctrlKeyDown_;

  std::vector<QAction*> commandActions_;  // refused while a command runs
  QWidget* helpForm_ = nullptr;
  QWidget* aboutForm_ = nullptr;

  bool busy_ = false;
  QShortcut* cancelShortcut_ = nullptr;
  bool dropFailed_ = false;     // an error ended the drop being reported
  bool reportingDrop_ = false;  // between the begin and the end of a drop
  int refusedDrops_ = 0;        // drops refused while a command ran, not yet ended
  std::optional<DigestDocument::WorkScope> dropWork_;
  bool statusUpdateScheduled_ = false;

  bool frameSizePending_ = true;  // the designed frame size is yet to be applied

  // Start-up: runs once, on the first activation.
  bool startUpPending_ = false;
  bool activatedOnce_ = false;
  std::function<void()> removeSplash_;
  std::vector<std::string> arguments_;
  int pauseMs_ = 0;
  StartUpTimer startUpTimer_;
};

}  // namespace provendex
