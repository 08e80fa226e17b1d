// The program's arguments: both front ends hand them to ProcessCommandLine
// once, the window on its first activation and the command-line tool at once.

#include "provendex/command_line.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "provendex/long_path.h"
#include "provendex/path_rules.h"
#include "save_failure_text.h"
#include "text_case.h"

namespace provendex {
namespace {

struct ModeWord {
  std::string_view word;
  CommandLineMode mode;
};

// Tried in this order; the first equal word wins.
constexpr std::array<ModeWord, 4> kModeWords{{
    {"recalc", {/*updateMode=*/false, /*batch=*/true, /*firstFileArgument=*/2}},
    {"update", {true, true, 2}},
    {"recalc_so", {false, false, 2}},
    {"update_so", {true, false, 2}},
}};

}  // namespace

CommandLineMode SelectCommandLineMode(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return {};
  const std::string first = LowerCased(arguments[1]);
  for (const ModeWord& candidate : kModeWords) {
    if (first == candidate.word) return candidate.mode;
  }
  return {};
}

void ProcessCommandLine(DigestDocument& doc, const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return;
  const CommandLineMode mode = SelectCommandLineMode(arguments);
  const PathRules rules = doc.Settings().pathRules;

  for (std::size_t index = mode.firstFileArgument; index < arguments.size(); ++index) {
    std::string path = arguments[index];
    ToLongPathName(path);
    if (ExtensionPart(LowerCased(path), rules) != ".md5") {
      doc.ProcessFile(path, "", mode.updateMode);
      continue;
    }
    doc.OpenDigestFile(path, mode.updateMode);
    if (!mode.batch) continue;
    // Written back in place, markers cleared, paths relative to its folder;
    // also when it could not be read, which creates it where the folder allows.
    if (!doc.SaveDigestList(path, "", /*clearMarkers=*/true)) {
      doc.Report().listSaveFailures++;
      doc.Front().InformationBox(SaveFailureText(path), doc.ApplicationTitle());
    }
    doc.SetCurrentFile("");
  }

  if (mode.batch) doc.Front().CloseMainWindow();
}

}  // namespace provendex
