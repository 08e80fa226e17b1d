// What a verb works with: one front end on standard error, one parallel
// digest provider, and a fresh document for each list; and the paths of a
// list in the form a person gave them.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "cli_front_end.h"
#include "provendex/check_report.h"
#include "provendex/digest_document.h"
#include "provendex/list_understanding.h"
#include "provendex/parallel_digest_provider.h"

namespace provendex::cli {

class VerbSession {
 public:
  // Progress is shown on standard error when it is a terminal, unless quiet.
  // A `listBaseFolder` (absolute, in its long form) is where the relative
  // names of every list read resolve, in place of each list's own folder.
  explicit VerbSession(bool quiet, std::string listBaseFolder = {});

  // A document that digests through the session's provider. One such
  // document at a time: the provider serves the last one made. A document
  // that only reads a list is made on Front() alone, so that it takes the
  // provider from none.
  std::unique_ptr<DigestDocument> NewDocument();
  CliFrontEnd& Front() { return front_; }
  // For every document of the session, those that only read a list too.
  const DigestDocument::Options& DocumentOptions() const { return options_; }
  // The folder the names of the list at `absoluteListPath` are relative to.
  std::string NamesFolder(const std::string& absoluteListPath) const;
  // Every document made after this reads only the entries `takes` accepts.
  void TakeOnlyEntries(DigestDocument::EntryFilter takes) {
    options_.takesEntry = std::move(takes);
  }

 private:
  DigestDocument::Options options_;
  CliFrontEnd front_;
  ParallelDigestProvider provider_;
};

// `listPath` made absolute, with its folder in its long form, whether the
// list exists or not: the base that paths inside the list are relative to.
std::string AbsoluteListPath(const std::string& listPath);

// A full path as the list at `absoluteListPath` names it: relative to the
// list's folder where it lies below it, whole otherwise.
std::string PathAsListed(const std::string& path, const std::string& absoluteListPath);
// The same against `folder` (ending in a separator).
std::string PathRelativeTo(const std::string& path, const std::string& folder);

// The folder DIR of -C DIR in its long form, ending in a separator; empty,
// after saying why on standard error, when it is no folder.
std::string BaseFolderNamed(const std::string& folder);

}  // namespace provendex::cli

namespace provendex::cli {

// A file that could not be read (missing or unreadable in `report`) keeps
// the line the list recorded for it, as the document kept it when it read
// the list: the digest it had is the evidence a later check needs, and the
// error text written in its place would lose it for good. Files the list
// did not name keep the error text. A damaged file keeps its line too,
// unless `acceptDamaged`: its recorded digest is that of the content it
// should have; the number of such files is put in `damagedKept`, and in
// `linesKept` (when given) the number of lines kept of any file.
void KeepRecordedLinesOfUnreadFiles(DigestDocument& doc, const CheckReport& report, bool acceptDamaged,
                                    std::uint64_t& damagedKept, std::uint64_t* linesKept = nullptr);
// Before a GNU or BSD list is written back: when every entry it holds had
// its digest taken by this run (`everyDigestTaken`), which started at
// `started`, its "# Recorded" lines give way to one of that moment, at its
// end. Otherwise they stay as they are: each names a moment no later than
// any digest of the list was taken, which a newer digest does not change,
// while a new moment would vouch for the kept ones too. A list without one
// keeps having none. The program's own layout records a time on each line.
void LeaveRecordedLine(DigestDocument& doc, std::time_t started, bool everyDigestTaken);

// Says on standard error that `kept` damaged files of the list kept their
// recorded digests, and how to take the new ones; nothing when none.
void TellDamagedKept(const std::string& listPath, std::uint64_t kept);

// False, after saying so on standard error, when nothing in the list named
// `listPath` was understood: such a file is no list, and is failed like a
// list that cannot be opened.
bool AnythingUnderstood(const ListUnderstanding& understanding, const std::string& listPath);

// Says on standard error that the list was not written, as the modes say it:
// the save would drop the lines that were not understood.
void TellLeftForLinesNotUnderstood(const std::string& listPath);
// "provendex-cli: LIST was left as it was: it was not read to its end, ..."
void TellLeftForNotReadToEnd(const std::string& listPath);

// Whether the list can be opened for reading; when not, says so on standard
// error with the reason, naming the list as `listPath` gives it.
bool ListOpens(const std::string& listPath);
// The same without saying it: "cannot open list LIST: REASON", or empty
// when it opens.
std::string ListOpenProblem(const std::string& listPath);

}  // namespace provendex::cli
