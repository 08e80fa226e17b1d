// check --part K/N: the share of each list's entries this run checks, and
// what its --json object adds so that merge can put the parts together as
// one run would have reported them.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_text.h"
#include "provendex/check_report.h"
#include "provendex/path_share.h"
#include "verb_arguments.h"
#include "verb_session.h"

namespace provendex::cli {

class CheckPart {
 public:
  explicit CheckPart(PathShare share) : share_(share) {}

  // Makes every document of the session read this share only, and note the
  // place of each entry it takes among all the list's entries.
  void Install(VerbSession& session);
  // Whether the share takes the entry recorded as `recordedName`: the name
  // alone decides, so the lists read ahead consult it too.
  bool Takes(std::string_view recordedName) const { return share_.Takes(recordedName); }
  // Before each list is read.
  void StartList() {
    entriesSeen_ = 0;
    taken_.clear();
  }
  // The report keeps one finding per entry (unchanged ones too), so that
  // each finding has its place in the list.
  static void KeepEveryFinding(CheckReport& report) { report.keepUnchanged = true; }
  // part and parts, also for a list that could not be checked.
  void AddShareFields(JsonObject& object) const;
  // part, parts, list_file, list_entries, started (the moment the check of
  // the list began, which merge --log records for the whole) and, for each
  // outcome array of the object, the places of its paths among the list's
  // entries ("places"). False when the findings do not match the entries
  // taken one for one (a run cut short): the object then says so under
  // "error".
  bool AddPartFields(JsonObject& object, const CheckReport& report, const std::string& absoluteList,
                     std::time_t started, bool withOk) const;

 private:
  PathShare share_;
  std::uint64_t entriesSeen_ = 0;
  std::vector<std::uint64_t> taken_;  // places (from 0) of the entries taken, in order
};

// --part K/N from the arguments of check; false, with `problem` set, when
// K/N is malformed or goes with an option that needs the whole list.
bool CheckPartOf(const VerbArguments& parsed, const std::string& text, std::optional<CheckPart>& part,
                 std::string& problem);

}  // namespace provendex::cli
