// provendex-cli: a first argument that is a verb runs that verb; any other
// command line runs the modes of the desktop program with no window.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "modes.h"
#include "provendex/digest_document.h"
#include "signals.h"
#include "standard_output.h"
#include "verbs.h"

namespace {

constexpr int kExitListFailed = 2;  // a list not opened or not written; bad arguments

}  // namespace

int main(int argc, char** argv) {
  // The timestamp text and lower-casing follow the user's locale.
  std::setlocale(LC_ALL, "");
  provendex::cli::IgnoreFileSizeLimitSignal();
  // A first argument that is exactly a verb selects it; anything else keeps
  // the command line of the desktop program.
  if (argc >= 2) {
    if (const provendex::cli::VerbMain verb = provendex::cli::FindVerb(argv[1])) {
      try {
        return provendex::cli::WithStandardOutputChecked(verb(std::vector<std::string>(argv + 2, argv + argc)));
      } catch (const provendex::ShortOfResourcesError& error) {
        // Nothing was written: the write-back comes after the reading.
        std::fprintf(stderr, "provendex-cli: %s\n", error.what());
        return kExitListFailed;
      }
    }
  }

  return provendex::cli::ModesMain(std::vector<std::string>(argv, argv + argc));
}
