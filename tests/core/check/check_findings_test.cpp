// The packed findings give back exactly what was put in: every path, outcome
// and reason, read in order and by place, across the places where a whole
// path is kept again, and after an outcome is changed in place. The oracle
// is a plain vector of the same findings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "provendex/check_report.h"

namespace provendex::testing {
namespace {

bool Same(const CheckFinding& a, const CheckFinding& b) {
  return a.outcome == b.outcome && a.path == b.path && a.reason == b.reason;
}

std::vector<CheckFinding> SomeFindings(std::size_t count) {
  std::mt19937 random(20261217);
  const std::vector<std::string> folders = {"", "a/", "a/b/", "photos/2026/", "photos/2026/12/", "\xff/"};
  const std::vector<std::string> reasons = {"", "", "Permission denied", "Input/output error", "is a folder"};
  const CheckOutcome outcomes[] = {CheckOutcome::Changed, CheckOutcome::Missing, CheckOutcome::Unreadable,
                                   CheckOutcome::New, CheckOutcome::Damaged, CheckOutcome::Unchanged};
  std::vector<CheckFinding> findings;
  std::string last;
  for (std::size_t i = 0; i < count; ++i) {
    CheckFinding finding;
    finding.outcome = outcomes[random() % std::size(outcomes)];
    // Often a path that shares a part, or all, with the one before it; at
    // times a shorter one, an empty one, or one longer than 127 bytes.
    switch (random() % 5) {
      case 0: finding.path = last; break;
      case 1: finding.path = last.substr(0, last.size() / 2); break;
      case 2: finding.path = std::string(130 + random() % 200, 'x'); break;
      default: finding.path = folders[random() % folders.size()] + "f" + std::to_string(random() % 1000); break;
    }
    finding.reason = reasons[random() % reasons.size()];
    last = finding.path;
    findings.push_back(finding);
  }
  return findings;
}

TEST(CheckFindings, GiveBackWhatWasPutInInOrderAndByPlace) {
  for (const std::size_t count : {0, 1, 15, 16, 17, 33, 1000}) {
    SCOPED_TRACE(count);
    const std::vector<CheckFinding> expected = SomeFindings(count);
    CheckFindings packed;
    for (const CheckFinding& finding : expected) packed.push_back(finding);
    ASSERT_EQ(packed.size(), expected.size());
    std::size_t place = 0;
    for (const CheckFinding& finding : packed) {
      ASSERT_LT(place, expected.size());
      EXPECT_TRUE(Same(finding, expected[place])) << place;
      ++place;
    }
    EXPECT_EQ(place, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(Same(packed[i], expected[i])) << i;
  }
}

TEST(CheckFindings, AnOutcomeChangedInPlaceLeavesEverythingElse) {
  std::vector<CheckFinding> expected = SomeFindings(50);
  CheckFindings packed;
  for (const CheckFinding& finding : expected) packed.push_back(finding);
  // The first, last and either side of the places a whole path is kept.
  for (const std::size_t place : {0, 1, 15, 16, 17, 31, 32, 49}) {
    packed.SetOutcome(place, CheckOutcome::Damaged);
    expected[place].outcome = CheckOutcome::Damaged;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(Same(packed[i], expected[i])) << i;
}

}  // namespace
}  // namespace provendex::testing
