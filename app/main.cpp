// The desktop program's entry: the splash, the application title, the main,
// Help and About windows in that order, then the event loop. The command
// line is handled on the main window's first activation (TMainForm).
#include <QApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "about_form.h"
#include "bag_check_command.h"
#include "help_form.h"
#include "main_form.h"
#include "qt_front_end.h"
#include "recent_lists_menu.h"
#include "resources.h"
#include "splash_form.h"
#include "termination_signals.h"
#include "window_memory.h"

namespace {

constexpr int kSplashPauseMs = 1500;

int RunProgram(int& argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("provendex"));
  QApplication::setApplicationVersion(QStringLiteral(PROVENDEX_VERSION));
  QApplication::setWindowIcon(provendex::ProgramIcon());
  // No application display name: a window system plug-in appends it to every
  // window title that does not end with it, and each window and box must
  // show exactly its own caption. The application title lives in the
  // document (DigestDocument::ApplicationTitle).
  // QApplication took its own options out of argv; what is left are the
  // program's arguments, kept as the exact bytes the system passed, so a
  // name that is not valid UTF-8 still names its file.
  std::vector<std::string> arguments(argv, argv + argc);

  try {
    auto splash = std::make_unique<provendex::TSplashForm>();
    splash->show();
    QCoreApplication::processEvents();

    provendex::TMainForm mainForm;
    THelpForm helpForm(&mainForm);
    const std::string executable = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    TAboutForm aboutForm(&splash->Picture(), executable, &mainForm);
    mainForm.SetHelpForm(&helpForm);
    mainForm.SetAboutForm(&aboutForm);
    mainForm.SetStartUp([&splash] { splash.reset(); }, std::move(arguments), kSplashPauseMs);
    provendex::WindowMemory windowMemory(mainForm, provendex::WindowMemory::UserSettings());
    provendex::RecentListsMenu recentLists(mainForm, windowMemory);
    provendex::BagCheckCommand bagCheck(mainForm);

    provendex::TerminationSignals terminationSignals(&mainForm);
    mainForm.show();
    application.exec();
  } catch (const std::exception& error) {
    provendex::QtFrontEnd::ErrorBox(nullptr, error.what(), std::string(provendex::kApplicationTitle));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails with EFBIG, and the save reports
  // it, instead of the process dying without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  // Answered before anything of Qt starts, so it works without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("provendex %s\n", PROVENDEX_VERSION);
    return 0;
  }
  return RunProgram(argc, argv);
}
