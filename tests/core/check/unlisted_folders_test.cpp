// The text of the one box that names the folders a piece of work could not
// list: the first ten with their reasons, then how many more.
#include "provendex/unlisted_folders.h"

#include <gtest/gtest.h>

#include <string>

namespace provendex {
namespace {

std::string NamedLines(int from, int to) {
  std::string lines;
  for (int i = from; i < to; ++i) lines += "\n/data/f" + std::to_string(i) + ": Permission denied";
  return lines;
}

TEST(UnlistedFolderSummary, NamesTheFirstTenAndCountsTheRest) {
  const struct {
    int folders;
    std::string text;
  } cases[] = {
      {1, "A folder could not be listed; no file below it is in the list:" + NamedLines(0, 1)},
      {2, "2 folders could not be listed; no file below them is in the list:" + NamedLines(0, 2)},
      {10, "10 folders could not be listed; no file below them is in the list:" + NamedLines(0, 10)},
      {11, "11 folders could not be listed; no file below them is in the list:" + NamedLines(0, 10) +
               "\nand 1 more"},
      {25000, "25000 folders could not be listed; no file below them is in the list:" + NamedLines(0, 10) +
                  "\nand 24990 more"},
  };
  UnlistedFolderSummary summary;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folders);
    EXPECT_TRUE(summary.Empty());
    for (int i = 0; i < c.folders; ++i) summary.Add("/data/f" + std::to_string(i), "Permission denied");
    EXPECT_FALSE(summary.Empty());
    EXPECT_EQ(summary.TakeText(), c.text);  // and starts afresh for the next case
  }
}

}  // namespace
}  // namespace provendex
