// Closes a window when the process is asked to end (SIGTERM from a session
// ending or `kill`, SIGINT from Ctrl+C in a terminal), so the program ends
// the way File > Exit ends it, with exit status 0. A second signal ends the
// process at once, as if nothing were installed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

namespace provendex {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Only one may exist at a time: signal handlers are per process.
  explicit TerminationSignals(QWidget* windowToClose);
  ~TerminationSignals() override;

 private:
  void Received();

  QPointer<QWidget> window_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace provendex
