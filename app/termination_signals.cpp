#include "termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace provendex {

namespace {

// The write end of the pipe from the signal handler to the event loop; a
// handler may do nothing but write(2) to it.
int signalWriteEnd = -1;
int signalReadEnd = -1;

extern "C" void OnTerminationSignal(int signalNumber) {
  // The next one of this kind ends the process at once.
  std::signal(signalNumber, SIG_DFL);
  const char byte = static_cast<char>(signalNumber);
  [[maybe_unused]] const auto written = ::write(signalWriteEnd, &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QWidget* windowToClose) : window_(windowToClose) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  signalWriteEnd = ends[0];
  signalReadEnd = ends[1];
  ::fcntl(signalWriteEnd, F_SETFL, O_NONBLOCK);
  notifier_ = new QSocketNotifier(signalReadEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Received);

  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  delete notifier_;
  ::close(signalWriteEnd);
  ::close(signalReadEnd);
  signalWriteEnd = signalReadEnd = -1;
}

void TerminationSignals::Received() {
  char byte;
  [[maybe_unused]] const auto read = ::read(signalReadEnd, &byte, 1);
  if (window_) window_->close();
  // A box left open would otherwise keep the program waiting.
  QCoreApplication::quit();
}

}  // namespace provendex
