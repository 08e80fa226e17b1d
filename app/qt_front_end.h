// The front end of the desktop program: the document's boxes and dialogs as
// Qt dialogs over the main window, and its "run the pending messages once" as
// one turn of the Qt event loop.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "provendex/front_end.h"
#include "provendex/unlisted_folders.h"
#include "work_progress_bar.h"

namespace provendex {

class QtFrontEnd : public InteractiveFrontEnd {
 public:
  // Dialogs open over `window`, which CloseMainWindow closes; the turns of
  // the event loop are paced by `clock` (empty: the steady clock).
  explicit QtFrontEnd(QWidget* window, WorkClock clock = {});

  // Where long work is shown; none: it is not.
  void SetWorkDisplay(WorkProgressBar* display) { workDisplay_ = display; }
  // The caption of the boxes the front end shows of its own accord: the
  // application's title, as the document holds it.
  void SetApplicationTitle(std::function<std::string()> title) { applicationTitle_ = std::move(title); }
  // The folder the open and save dialogs start in; empty, or none set: the
  // dialog's own choice. A name the save dialog offers keeps its own folder.
  void SetStartFolder(std::function<std::string()> folder) { startFolder_ = std::move(folder); }
  // The layout of the current list: the save dialog offers its file type.
  void SetListLayout(std::function<ListLayout()> layout) { listLayout_ = std::move(layout); }
  void SetListDigestKind(std::function<DigestKind()> kind) { listDigestKind_ = std::move(kind); }

  void InformationBox(const std::string& text, const std::string& caption) override;
  bool QuestionBox(const std::string& text, const std::string& caption, bool questionIcon) override;
  void InputBox(const std::string& caption, const std::string& prompt,
                const std::string& initialValue) override;
  std::optional<std::string> ChooseFileToOpen() override;
  std::optional<std::string> ChooseFileToSave(const std::string& fileName) override;
  std::optional<ListLayout> ChosenSaveLayout() const override { return chosenSaveLayout_; }
  std::optional<DigestKind> ChosenSaveKind() const override { return chosenSaveKind_; }
  // Runs the pending events, but not after every line of a list being read:
  // a turn of the event loop (the view lays out every row again, then
  // repaints) costs far more than reading a line. A turn runs when at least
  // kMinimumInterval, and kWorkPerTurnCost times the last turn's own
  // duration, have passed since the last one: the window repaints and takes
  // input up to 50 times a second, and the turns take no more than about a
  // fifth of the time as the list grows. However long a turn takes, one runs
  // at least every kMaximumInterval, so a click on Cancel is never left
  // waiting.
  void ProcessPendingMessages() override;
  void CloseMainWindow() override;
  // Long work feeds the work display. After each file the window repaints
  // (and shows the file in hand in its status line) as when a list is read,
  // so it never stops answering while a large folder is digested.
  void WorkStarted() override;
  void WorkProgressed(const WorkProgress& progress) override;
  // Folders that could not be listed are gathered during the work, and named
  // in one information box when the outermost piece of work has finished.
  void WorkFinished(bool cancelled) override;
  void FolderNotListed(const std::string& path, const std::string& reason) override;

  // The error box: the message, a caption, an error icon, OK.
  static void ErrorBox(QWidget* parent, const std::string& text, const std::string& caption);

  static constexpr std::chrono::milliseconds kMinimumInterval{20};
  static constexpr std::chrono::milliseconds kMaximumInterval{100};
  static constexpr int kWorkPerTurnCost = 4;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  // A dialog was shown: the time the person took is not work time.
  void DialogClosed();

  QPointer<QWidget> window_;
  QPointer<WorkProgressBar> workDisplay_;
  std::function<std::string()> applicationTitle_;
  UnlistedFolderSummary unlistedFolders_;
  std::function<std::string()> startFolder_;
  std::function<ListLayout()> listLayout_;
  std::optional<ListLayout> chosenSaveLayout_;
  std::optional<DigestKind> chosenSaveKind_;
  std::function<DigestKind()> listDigestKind_;
  WorkClock clock_;
  std::optional<TimePoint> lastRunEnded_;
  std::chrono::steady_clock::duration nextRunAfter_ = kMinimumInterval;
};

}  // namespace provendex
