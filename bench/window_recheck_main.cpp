// Re-checks a list in the real main window, as File > Open does once the
// list is chosen: the window's own front end, list model, view, status line
// and work display all live (offscreen unless a platform is named). Prints
// the wall time from the open to the end of the work, the window painted.
//
//   provendex-window-recheck LIST
//
// Exits 0 only when the window's result is right: one row per line of the
// list, every file found unchanged, the status line saying the list was
// made current; otherwise says what was wrong and exits 1.
#include <QApplication>
#include <QLabel>
#include <QListView>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "digest_list_model.h"
#include "main_form.h"
#include "provendex/commands.h"

namespace {

// The lines the document takes from the list: every line but empty ones.
long LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  long lines = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line != "\r") ++lines;
  return lines;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "provendex-window-recheck: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: provendex-window-recheck LIST");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string list = argv[1];
  const long expectedLines = LinesOf(list);

  provendex::TMainForm window;
  window.show();
  QCoreApplication::processEvents();

  const auto start = std::chrono::steady_clock::now();
  const bool ran = window.RunCommand([&] { provendex::commands::OpenList(window.Document(), list); });
  // What is left to show once the command returns belongs to its cost.
  QCoreApplication::processEvents();
  window.Md5List->viewport()->repaint();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (!ran) return Fail("the open raised an error");
  const int rows = window.Model().rowCount();
  if (rows != expectedLines)
    return Fail("the window shows " + std::to_string(rows) + " rows of " + std::to_string(expectedLines) +
                " lines");
  const provendex::CheckReport& report = window.Document().CheckReportOfWork();
  if (report.HasProblems() || report.unchanged != static_cast<std::uint64_t>(expectedLines))
    return Fail("the check found " + std::to_string(report.unchanged) + " files unchanged of " +
                std::to_string(expectedLines) + ", and problems: " + (report.HasProblems() ? "yes" : "no"));
  // The status line ends on the document's own last text, the list made current.
  const std::string status = window.StatusText->text().toStdString();
  if (status != window.Document().StatusText() || status.find(list) == std::string::npos)
    return Fail("the status line says \"" + status + "\"");
  std::printf("%.3f\n", seconds);
  return 0;
}
