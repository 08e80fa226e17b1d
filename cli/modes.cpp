// The modes of provendex-cli: the command-line processing of the desktop
// program on a document with no window. Prints the final list and tells the
// outcome in its exit status.
#include "modes.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

#include "arguments.h"
#include "cli_front_end.h"
#include "provendex/parallel_digest_provider.h"
#include "provendex/command_line.h"
#include "provendex/digest_document.h"
#include "standard_output.h"
#include "usage.h"
#include "verbs.h"
#include "verbs_usage.h"

namespace provendex::cli {
namespace {

constexpr int kExitClean = 0;
constexpr int kExitFilesChanged = 1;  // a file changed, could not be read or not be recorded; a folder not listed
constexpr int kExitListFailed = 2;    // a list not opened or not written; bad arguments

int ExitStatus(const provendex::RunReport& report) {
  if (report.listOpenFailures > 0 || report.listSaveFailures > 0) return kExitListFailed;
  if (report.changedLines > 0 || report.errorLines > 0 || report.linesNotUnderstood > 0 ||
      report.linesNotStored > 0 || report.listsNotReadToEnd > 0 || !report.unlistedFolders.empty()) {
    return kExitFilesChanged;
  }
  return kExitClean;
}

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "provendex-cli: %s\n%sTry 'provendex-cli --help'.\n", problem.c_str(),
               provendex::cli::kUsageLine);
  return kExitListFailed;
}

// Stops at a write that failed; the reason is told at the end of the run.
void PrintList(const provendex::DigestDocument& doc) {
  // The lines are gathered into large blocks: one write each, rather than
  // a copy and a call per line.
  constexpr std::size_t kBlockSize = std::size_t{1} << 18;
  std::string block;
  block.reserve(kBlockSize + 4096);
  const auto flush = [&block] {
    const bool written = provendex::cli::WriteToStandardOutput(block);
    block.clear();
    return written;
  };
  for (int index = 0; index < doc.Count(); ++index) {
    block.append(doc.Line(index)).push_back('\n');
    if (block.size() >= kBlockSize && !flush()) return;
  }
  flush();
}

int PrintHelp() {
  std::string text = provendex::cli::kUsageLine;
  text.append(provendex::cli::kHelpText).append("\n");
  text.append(provendex::cli::kVerbUsageLines).append(provendex::cli::kVerbHelpText);
  provendex::cli::WriteToStandardOutput(text);
  return provendex::cli::WithStandardOutputChecked(kExitClean);
}

}  // namespace

int ModesMain(const std::vector<std::string>& argv) {
  const provendex::cli::Arguments arguments =
      provendex::cli::ParseArguments(argv);
  if (!arguments.unknownOption.empty()) {
    return UsageError("unknown option '" + arguments.unknownOption + "'");
  }
  if (arguments.help) return PrintHelp();
  if (arguments.version) {
    provendex::cli::WriteToStandardOutput("provendex-cli " PROVENDEX_VERSION "\n");
    return provendex::cli::WithStandardOutputChecked(kExitClean);
  }
  // "provendex-cli -q check l.md5" would digest a file named "check": the
  // verb was meant, and its options follow it. After "--" it is a name.
  if (arguments.optionBeforeOperands && arguments.operands.size() >= 2 &&
      provendex::cli::FindVerb(arguments.operands[1]) != nullptr) {
    const std::string& verb = arguments.operands[1];
    return UsageError("the verb comes first: provendex-cli " + verb + " [OPTION]... (a file named " + verb +
                      " is ./" + verb + ")");
  }
  if (arguments.operands.size() < 2) return UsageError("no file, folder or list named");

  provendex::cli::CliFrontEnd frontEnd(/*showProgress=*/!arguments.quiet && ::isatty(STDERR_FILENO));
  provendex::DigestDocument doc(frontEnd);
  // Files are digested ahead on every core while the list is written in order.
  provendex::ParallelDigestProvider digestAhead;
  doc.SetDigestProvider(&digestAhead);
  int failure = kExitClean;
  try {
    provendex::ProcessCommandLine(doc, arguments.operands);
  } catch (const provendex::ShortOfResourcesError& error) {
    // A list half checked would read as a verdict on the files left out.
    std::fprintf(stderr, "provendex-cli: %s\n", error.what());
    return kExitListFailed;
  } catch (const std::exception& error) {
    // What the window's event loop shows in an error box; the run ends here.
    std::fprintf(stderr, "provendex-cli: %s\n", error.what());
    failure = kExitListFailed;
  }

  PrintList(doc);
  return provendex::cli::WithStandardOutputChecked(failure != kExitClean ? failure : ExitStatus(doc.Report()));
}

}  // namespace provendex::cli
