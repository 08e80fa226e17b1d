// What check --log does once a list was checked: the check record appended
// to the list (nothing else in it changes), the run's report kept as JSON
// and HTML, and, when asked, a desktop notification and a mail.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "json_text.h"
#include "verb_arguments.h"
#include "provendex/check_report.h"
#include "provendex/desktop_notification.h"
#include "provendex/digest_document.h"

namespace provendex::cli {

struct RunLogOptions {
  bool log = false;
  std::string reportFolder;  // empty: no report kept
  std::uint64_t keep = 100;  // reports kept per list
  bool notify = false;
  DesktopNotifier* notifier = nullptr;  // with notify: the run's one connection to the session bus
  std::string mailTo;  // empty: no mail
};

// --log, --report DIR, --keep N, --notify and --mail ADDRESS from the
// arguments of check; false, with `problem` set, when they are wrong. The
// report folder defaults to the state folder's provendex/reports.
bool RunLogOptionsOf(const VerbArguments& parsed, RunLogOptions& options, std::string& problem);

struct CheckedRun {
  std::string list;  // as the person named it
  std::string absoluteList;
  std::string namesFolder;
  std::time_t started = 0;
  std::uint64_t linesNotUnderstood = 0;
  JsonObject json;  // the run's --json object
};

// Returns the exit status it adds: 2 when the record, a report or the mail
// could not be written or sent (each told on standard error); a
// notification that cannot be shown is told and changes nothing.
int LogCheckRun(DigestDocument& doc, const CheckReport& report, CheckedRun run, const RunLogOptions& options);

// A list that could not be checked at all: the notification and the mail
// say so, when asked for.
void TellRunFailed(const std::string& list, const std::string& reason, const RunLogOptions& options);

// Once the whole run is done and its exit status decided: waits, bounded,
// for the person to click or close each notification that carries the
// action, and opens the window on the list of each one clicked. The
// standard output ends first, so that whoever reads it is not kept waiting.
// A window that cannot be started is told on standard error.
void AwaitNotificationAnswers(const RunLogOptions& options);

}  // namespace provendex::cli
