// The front end of the desktop program: the document's boxes and dialogs as
// Qt dialogs over the main window, and its "run the pending messages once" as
// one turn of the Qt event loop.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "provendex/front_end.h"

namespace provendex {

class QtFrontEnd : public FrontEnd {
 public:
  // Dialogs open over `window`, which CloseMainWindow closes.
  explicit QtFrontEnd(QWidget* window);

  void InformationBox(const std::string& text, const std::string& caption) override;
  bool QuestionBox(const std::string& text, const std::string& caption, bool questionIcon) override;
  void InputBox(const std::string& caption, const std::string& prompt,
                const std::string& initialValue) override;
  std::optional<std::string> ChooseFileToOpen() override;
  std::optional<std::string> ChooseFileToSave(const std::string& fileName) override;
  // Runs the pending events, but not after every line of a list being read:
  // a turn of the event loop (the view lays out every row again, then
  // repaints) costs far more than reading a line. A turn runs when at least
  // kMinimumIntervalMs, and at least kWorkPerTurnCost times the last turn's
  // own duration, have passed since the last one: the window repaints and
  // takes input up to 50 times a second, and the turns never take more than
  // about a fifth of the time, however long the list grows.
  void ProcessPendingMessages() override;
  void CloseMainWindow() override;
  // A file of a long piece of work is done: the window repaints (and shows
  // the file in hand in its status line) as when a list is read, so it never
  // stops answering while a large folder is digested.
  void WorkProgressed(const WorkProgress& progress) override;

  // The error box: the message, a caption, an error icon, OK.
  static void ErrorBox(QWidget* parent, const std::string& text, const std::string& caption);

  static constexpr int kMinimumIntervalMs = 20;
  static constexpr int kWorkPerTurnCost = 4;

 private:
  QPointer<QWidget> window_;
  QElapsedTimer sinceLastRun_;
  qint64 nextRunAfterMs_ = kMinimumIntervalMs;
};

}  // namespace provendex
