// Sends one notification of a list through the library's notifier and waits
// for its answer at most BOUND milliseconds, printing each list the click
// asked to open: the tests of the wait's end, which the command-line tool
// holds at minutes.
//   notifier_tool BOUND LIST
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "provendex/desktop_notification.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: notifier_tool BOUND LIST\n");
    return 125;
  }
  provendex::DesktopNotifier notifier;
  std::string error;
  if (!notifier.Send({"list: 1 damaged", "a.jpg", argv[2]}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const bool heard = notifier.AwaitAnswers(
      std::chrono::milliseconds(std::atoi(argv[1])), [](const std::string& list) { std::printf("open %s\n", list.c_str()); },
      error);
  if (!heard) std::fprintf(stderr, "%s\n", error.c_str());
  return heard ? 0 : 1;
}
