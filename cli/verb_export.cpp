#include "verb_export.h"

#include <clocale>
#include <cstdio>
#include <optional>
#include <string_view>

#include "cli_front_end.h"
#include "provendex/digest_document.h"
#include "provendex/list_layout.h"
#include "provendex/list_understanding.h"
#include "standard_output.h"
#include "verb_arguments.h"

namespace provendex::cli {
namespace {

constexpr int kExitClean = 0;
constexpr int kExitLinesLeftOut = 1;
constexpr int kExitFailed = 2;

std::optional<ListLayout> LayoutNamed(std::string_view name) {
  if (name == "gnu") return ListLayout::Gnu;
  if (name == "bsd") return ListLayout::Bsd;
  return std::nullopt;
}

}  // namespace

int ExportVerb(const std::vector<std::string>& arguments) {
  // Letter case of comments follows the user's locale, as in every mode.
  std::setlocale(LC_ALL, "");
  // The same option forms as every verb: --format=gnu, --format gnu, -h.
  const VerbArguments parsed = ParseVerbArguments(arguments, {{"--format", "", /*takesValue=*/true}});
  if (parsed.help) return VerbHelp();
  if (!parsed.error.empty()) return VerbUsageError("export", parsed.error);
  ListLayout layout = ListLayout::Gnu;
  if (const auto named = parsed.values.find("--format"); named != parsed.values.end()) {
    const std::optional<ListLayout> chosen = LayoutNamed(named->second);
    if (!chosen) return VerbUsageError("export", "unknown format '" + named->second + "'");
    layout = *chosen;
  }
  if (parsed.operands.empty()) return VerbUsageError("export", "no list named");
  if (parsed.operands.size() > 1) return VerbUsageError("export", "one list at a time");
  const std::string& list = parsed.operands.front();

  CliFrontEnd frontEnd(/*showProgress=*/false);
  DigestDocument doc(frontEnd);
  if (!doc.OpenDigestFileLessProcessing(list) || doc.Report().listOpenFailures > 0) return kExitFailed;
  // An md5sum list has no time on its lines: the earliest of the lines'
  // times goes with them as the "# Recorded" line, so that a check of the
  // export still tells damage from an edit.
  if (doc.CurrentListLayout() == ListLayout::Provendex) AppendRecordedLineOfOwnLines(doc, PROVENDEX_RECORD_VERSION);
  // A failed write is said once, with its reason, when the verb ends.
  if (!doc.WriteDigestList(layout, list, list, WriteToStandardOutput)) return kExitFailed;
  const RunReport& report = doc.Report();
  // What a 0x1A left unread is not in the export either, and was said not to be.
  const bool leftOut = report.linesNotStored > 0 || report.linesNotUnderstood > 0 || report.listsNotReadToEnd > 0;
  return leftOut ? kExitLinesLeftOut : kExitClean;
}

}  // namespace provendex::cli
