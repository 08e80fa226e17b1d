#include "check_part.h"

#include <string_view>

#include "provendex/utc_moment.h"

namespace provendex::cli {
namespace {

std::string NumbersJson(const std::vector<std::uint64_t>& numbers) {
  std::string text = "[";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(numbers[i]);
  }
  return text + "]";
}

}  // namespace

bool CheckPartOf(const VerbArguments& parsed, const std::string& text, std::optional<CheckPart>& part,
                 std::string& problem) {
  const std::optional<PathShare> share = ParsePathShare(text);
  if (!share) {
    problem = "--part takes K/N, two whole numbers with 1 <= K <= N: " + text;
    return false;
  }
  // Each of these needs the whole list: a part would write back, look for
  // files beside or leave a check record of a share only.
  for (const char* whole : {"--update", "--new", "--log"}) {
    if (parsed.Has(whole)) {
      problem = std::string("--part checks a share of each list and does not go with ") + whole +
                (std::string_view(whole) == "--log" ? " (merge --log leaves the record of the whole)" : "");
      return false;
    }
  }
  part.emplace(*share);
  return true;
}

void CheckPart::AddShareFields(JsonObject& object) const {
  object.Add("part", std::uint64_t{share_.part}).Add("parts", std::uint64_t{share_.count});
}

void CheckPart::Install(VerbSession& session) {
  session.TakeOnlyEntries([this](std::string_view recordedName, std::uint64_t place) {
    // A count ahead of the read goes through the entries first: the read
    // starts again at place 0, and is the pass that counts.
    if (place == 0) taken_.clear();
    entriesSeen_ = place + 1;
    if (!share_.Takes(recordedName)) return false;
    taken_.push_back(place);
    return true;
  });
}

bool CheckPart::AddPartFields(JsonObject& object, const CheckReport& report, const std::string& absoluteList,
                              std::time_t started, bool withOk) const {
  AddShareFields(object);
  object.Add("list_file", absoluteList)
      .Add("list_entries", entriesSeen_)
      .Add("started", UtcMomentText(started));
  // Each entry taken was digested once, in order, and left one finding.
  if (report.findings.size() != taken_.size()) {
    object.Add("error", "the run ended before every entry of its part was checked");
    return false;
  }
  std::vector<std::uint64_t> ok, changed, damaged, missing, unreadable;
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    switch (report.findings[i].outcome) {
      case CheckOutcome::Unchanged: if (withOk) ok.push_back(taken_[i]); break;
      case CheckOutcome::Changed: changed.push_back(taken_[i]); break;
      case CheckOutcome::Damaged: damaged.push_back(taken_[i]); break;
      case CheckOutcome::Missing: missing.push_back(taken_[i]); break;
      case CheckOutcome::Unreadable: unreadable.push_back(taken_[i]); break;
      default: break;
    }
  }
  JsonObject places;
  if (withOk) places.AddRaw("ok", NumbersJson(ok));
  places.AddRaw("changed", NumbersJson(changed));
  if (!damaged.empty()) places.AddRaw("damaged", NumbersJson(damaged));
  places.AddRaw("missing", NumbersJson(missing))
      .AddRaw("unreadable", NumbersJson(unreadable));
  object.AddRaw("places", places.Text());
  return true;
}

}  // namespace provendex::cli
