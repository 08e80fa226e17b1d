/*
 * Turns one finished check into its lasting traces and messages. RunLogOptionsOf settles first
 * what is wanted; LogCheckRun then gathers the facts of the run once and feeds the same facts to
 * the record, the report, the notification and the mail. TellRunFailed takes its place for a list
 * that gave no report to log. AwaitNotificationAnswers comes last, as it gives up standard output
 * for the rest of the process.
 */
#include "check_run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

#include "provendex/check_log.h"
#include "provendex/desktop_notification.h"
#include "provendex/line_layout.h"
#include "provendex/list_bytes.h"
#include "provendex/recorded_entries.h"
#include "provendex/report_mail.h"
#include "provendex/run_report.h"
#include "provendex/utc_moment.h"
#include "provendex/window_start.h"
#include "standard_output.h"
#include "verb_arguments.h"
#include "verb_session.h"

namespace provendex::cli {
namespace {

// The buffer starts zeroed and its last byte is kept out of the call, so a name cut short still
// ends in a zero. On failure the host is empty text.
std::string HostName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// Each problem with what the list recorded (its bytes are as they were read:
// this run holds the writers' lock) and what the file is now.
std::vector<RunProblem> ProblemsOf(DigestDocument& doc, const CheckReport& report, const CheckedRun& run) {
  // Unread, the report shows no recorded digests; the record's append tells why.
  std::string error;
  const auto recorded = RecordedEntriesOf(ReadListBytes(run.absoluteList, error).value_or(""), run.namesFolder);
  std::vector<RunProblem> problems;
  for (const CheckFinding& finding : report.findings) {
    if (finding.outcome == CheckOutcome::Unchanged) continue;
    // The reason comes from the finding; the four empty fields are filled below only as far as
    // something is known, so a missing file keeps its current ones empty.
    RunProblem problem{OutcomeTag(finding.outcome), PathRelativeTo(finding.path, run.namesFolder), {}, {}, {}, {},
                       finding.reason, {}};
    if (const auto entry = recorded.find(finding.path); entry != recorded.end()) {
      problem.recordedDigest = entry->second.digest;
      problem.recordedTime = entry->second.timestamp;
    }
    if (finding.outcome == CheckOutcome::Changed || finding.outcome == CheckOutcome::Damaged ||
        finding.outcome == CheckOutcome::New) {
      // Only these outcomes look for a current digest in the document. A line that holds the error
      // text has none, and the field stays empty.
      if (const int index = doc.FindEntry(finding.path); index != -1) {
        const std::string_view digest = LineDigest(doc.Line(index));
        if (digest != kErrorText) problem.currentDigest = digest;
      }
    }
    // lstat looks at the name itself: for a symbolic link the time is the link's own, and no size
    // is given, since that is kept for regular files.
    struct stat info {};
    if (::lstat(finding.path.c_str(), &info) == 0) {
      problem.currentTime = UtcMomentText(info.st_mtime);
      // The list records no size: a file cut short shows here.
      if (S_ISREG(info.st_mode)) problem.currentSize = std::to_string(info.st_size);
    }
    problems.push_back(std::move(problem));
  }
  return problems;
}

// How long a run waits for its notification to be clicked: long enough for
// a person who comes back to the desk, short of keeping the run going all day.
constexpr std::chrono::minutes kClickAwaited{10};

// Failure is told but not returned, so a notification cannot alter the exit status, unlike Mail,
// whose result LogCheckRun turns into one.
void Notify(const RunLogOptions& options, const DesktopNotification& notification) {
  std::string error;
  if (options.notifier == nullptr) return;
  if (!options.notifier->Send(notification, error)) std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
}

bool Mail(const ReportMail& mail) {
  std::string error;
  if (SendReportMail(mail, error)) return true;
  std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
  return false;
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the name.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// Fills `options` as it goes, so after a false return they may be half set and are not to be used.
bool RunLogOptionsOf(const VerbArguments& parsed, RunLogOptions& options, std::string& problem) {
  options.log = parsed.Has("--log");
  options.notify = parsed.Has("--notify");
  // Returns a pointer into `parsed`, null when the option was not given, which keeps an absent
  // option apart from one given as empty text.
  const auto value = [&parsed](const char* name) -> const std::string* {
    const auto found = parsed.values.find(name);
    return found == parsed.values.end() ? nullptr : &found->second;
  };
  // Options that need --log are refused without it rather than ignored, so nobody waits for a mail
  // that would not come.
  if (!options.log) {
    if (options.notify || value("--report") || value("--keep") || value("--mail")) {
      problem = "--report, --keep, --notify and --mail go with --log";
      return false;
    }
    return true;
  }
  if (parsed.Has("--update")) {
    problem = "--log takes in no new digest and does not go with --update";
    return false;
  }
  if (const std::string* keep = value("--keep")) {
    std::uint64_t count = 0;
    const auto [end, failure] = std::from_chars(keep->data(), keep->data() + keep->size(), count);
    // The number must use up the whole text: "10x" stops at the x and is refused, as are empty
    // text, a minus sign, a number beyond 64 bits and 0.
    if (failure != std::errc{} || end != keep->data() + keep->size() || count == 0) {
      problem = "--keep takes a whole number of reports, 1 or more: " + *keep;
      return false;
    }
    options.keep = count;
  }
  if (const std::string* mail = value("--mail")) {
    if (!IsPlainMailAddress(*mail)) {
      problem = "--mail takes one plain mail address (name@example.org): " + *mail;
      return false;
    }
    options.mailTo = *mail;
  }
  const std::string* folder = value("--report");
  options.reportFolder = folder != nullptr ? *folder : DefaultReportFolder();
  if (options.reportFolder.empty()) {
    problem = "no folder for the reports: give --report DIR (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  return true;
}

// A step that fails raises the status and the later ones still run, so a record that could not be
// written does not hold back the report or the mail. `run` is a copy, and the fields added to its
// JSON here stay out of the caller's object.
int LogCheckRun(DigestDocument& doc, const CheckReport& report, CheckedRun run, const RunLogOptions& options) {
  int status = kVerbClean;
  RunFacts facts;
  facts.absoluteList = run.absoluteList;
  facts.listShown = run.list;
  facts.started = run.started;
  facts.ended = std::time(nullptr);
  facts.host = HostName();
  facts.version = PROVENDEX_VERSION;
  facts.verdict = CheckVerdict(report, run.linesNotUnderstood);
  facts.problems = ProblemsOf(doc, report, run);
  // These fields must be added before Text() is taken, or the JSON kept in the report would lack
  // them.
  run.json.Add("started", UtcMomentText(facts.started)).Add("ended", UtcMomentText(facts.ended));
  run.json.Add("host", facts.host).Add("version", facts.version);
  facts.json = run.json.Text();

  // The record carries the moment the report is named by, so that history finds it.
  std::string error;
  const std::string record = CheckRecordLine(report, facts.ended, PROVENDEX_RECORD_VERSION);
  if (!AppendCheckRecord(run.absoluteList, record, doc.CurrentListLayout() == ListLayout::Provendex, error)) {
    std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
    status = kVerbFailed;
  }
  WrittenReport written;
  if (!options.reportFolder.empty() && !WriteRunReport(options.reportFolder, facts, options.keep, written, error)) {
    std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
    status = kVerbFailed;
  }
  // Lines not understood count as a problem by themselves, so a notification can go out with an
  // empty list of paths.
  const bool problems = report.HasProblems() || run.linesNotUnderstood > 0;
  if (options.notify && problems) {
    std::vector<std::string> paths;
    for (const RunProblem& problem : facts.problems) paths.push_back(problem.path);
    DesktopNotification notification = NotificationOfRun(FileNameOf(run.list), report, paths);
    notification.listToOpen = run.absoluteList;
    Notify(options, notification);
  }
  if (!options.mailTo.empty()) {
    // The mail's text stands without the report folder: the problems are listed in it and the HTML
    // is built afresh from the facts, so a report that could not be kept does not stop the mail.
    std::string text = run.list + ": " + facts.verdict + "\nChecked on " + facts.host + " from " +
                       UtcMomentText(facts.started) + " to " + UtcMomentText(facts.ended) + ".\n";
    for (const RunProblem& problem : facts.problems) text += problem.outcome + " " + problem.path + "\n";
    if (!written.htmlPath.empty()) text += "The report is kept in " + written.htmlPath + "\n";
    if (!Mail({options.mailTo, FileNameOf(run.list) + ": " + facts.verdict, text,
               FileNameOf(run.list) + "-report.html", RunReportHtml(facts)})) {
      status = kVerbFailed;
    }
  }
  return status;
}

// Builds just enough facts for the HTML page: one moment serves as start and end, and there are no
// problems or JSON. A mail that fails is told by Mail and not reported back.
void TellRunFailed(const std::string& list, const std::string& reason, const RunLogOptions& options) {
  if (options.notify) Notify(options, NotificationOfFailure(FileNameOf(list), reason));
  if (!options.mailTo.empty()) {
    RunFacts facts;
    facts.listShown = list;
    facts.started = facts.ended = std::time(nullptr);
    facts.host = HostName();
    facts.version = PROVENDEX_VERSION;
    facts.verdict = "could not be checked: " + reason;
    Mail({options.mailTo, FileNameOf(list) + ": could not be checked", reason + "\n", FileNameOf(list) + "-report.html",
          RunReportHtml(facts)});
  }
}

void AwaitNotificationAnswers(const RunLogOptions& options) {
  if (options.notifier == nullptr || !options.notifier->AwaitsAnswers()) return;
  // The flush must precede the redirection: text still buffered would otherwise end up in
  // /dev/null.
  FlushStandardOutput();
  // Putting /dev/null over descriptor 1 closes this process's hold on a pipe there, so its reader
  // can see the end, while the descriptor stays valid for later writes. dup2 does not carry over
  // close-on-exec, so a program started from here has a standard output too.
  if (const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nothing >= 0) {
    ::dup2(nothing, STDOUT_FILENO);
    ::close(nothing);
  }
  std::string error;
  // One window that does not start is told inside the callback; `error` is for the waiting itself.
  const bool heard = options.notifier->AwaitAnswers(kClickAwaited, [](const std::string& list) {
    std::string why;
    if (!StartWindowOnList(list, why)) {
      std::fprintf(stderr, "provendex-cli: cannot open the window on %s: %s\n", list.c_str(), why.c_str());
    }
  }, error);
  if (!heard) std::fprintf(stderr, "provendex-cli: %s\n", error.c_str());
}

}  // namespace provendex::cli
