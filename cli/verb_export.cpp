#include "verb_export.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <string_view>

#include "cli_front_end.h"
#include "provendex/digest_document.h"
#include "provendex/list_layout.h"

namespace provendex::cli {
namespace {

constexpr int kExitClean = 0;
constexpr int kExitLinesLeftOut = 1;
constexpr int kExitFailed = 2;

constexpr const char* kExportUsage = "Usage: provendex-cli export [--format=gnu|bsd] LIST\n";

int ExportUsageError(const std::string& problem) {
  std::fprintf(stderr, "provendex-cli: %s\n%s", problem.c_str(), kExportUsage);
  return kExitFailed;
}

std::optional<ListLayout> LayoutNamed(std::string_view name) {
  if (name == "gnu") return ListLayout::Gnu;
  if (name == "bsd") return ListLayout::Bsd;
  return std::nullopt;
}

}  // namespace

int ExportVerb(const std::vector<std::string>& arguments) {
  // Letter case of comments follows the user's locale, as in every mode.
  std::setlocale(LC_ALL, "");
  ListLayout layout = ListLayout::Gnu;
  std::optional<std::string> list;
  bool operandsOnly = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (!operandsOnly && argument == "--") {
      operandsOnly = true;
    } else if (!operandsOnly && argument.starts_with("--format=")) {
      const std::optional<ListLayout> named = LayoutNamed(std::string_view(argument).substr(9));
      if (!named) return ExportUsageError("unknown format '" + argument.substr(9) + "'");
      layout = *named;
    } else if (!operandsOnly && argument.starts_with("-") && argument != "-") {
      return ExportUsageError("unknown option '" + argument + "'");
    } else if (list) {
      return ExportUsageError("one list at a time");
    } else {
      list = argument;
    }
  }
  if (!list) return ExportUsageError("no list named");

  CliFrontEnd frontEnd(/*showProgress=*/false);
  DigestDocument doc(frontEnd);
  if (!doc.OpenDigestFileLessProcessing(*list) || doc.Report().listOpenFailures > 0) return kExitFailed;
  const auto toStandardOutput = [](std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  };
  if (!doc.WriteDigestList(layout, *list, *list, toStandardOutput) || std::fflush(stdout) != 0) {
    std::fputs("provendex-cli: unable to write the list to standard output\n", stderr);
    return kExitFailed;
  }
  const RunReport& report = doc.Report();
  // What a 0x1A left unread is not in the export either, and was said not to be.
  const bool leftOut = report.linesNotStored > 0 || report.linesNotUnderstood > 0 || report.listsNotReadToEnd > 0;
  return leftOut ? kExitLinesLeftOut : kExitClean;
}

}  // namespace provendex::cli
