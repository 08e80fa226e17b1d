// Comparing two lists without reading the files they name: additions,
// removals, changed digests and moves, with duplicate digests paired once.
#include "provendex/list_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_file_fixture.h"

namespace provendex::testing {
namespace {

// Fixed pairs of in-memory lists go through CompareLists, and each part of the resulting
// difference is held against its table row. A second test writes a real list into the temporary
// folder and reads it with LoadListedFiles, which yields the same ListedFile entries that the
// comparison takes. The two digests are made-up strings of 32 equal characters, since only their
// equality matters here.
const std::string kOne(32, '1');
const std::string kTwo(32, '2');
// Stands where a digest would when a file could not be read. Two equal copies must not pair as a
// move, so that row expects one removal and one addition.
const std::string kError(kErrorText);

struct DiffCase {
  const char* name;
  std::vector<ListedFile> oldList;
  std::vector<ListedFile> newList;
  std::vector<std::string> added;
  std::vector<std::string> removed;
  std::vector<std::string> changed;
  std::vector<std::string> moved;  // "from -> to"
  // Counts paths found in both lists with the same digest; a moved file is not among them, so the
  // "moved" row expects 1, for c alone.
  std::size_t unchanged;
};

TEST(CompareLists, TableOfListPairs) {
  const std::vector<DiffCase> cases = {
      {"equal", {{"a", kOne}, {"b", kTwo}}, {{"b", kTwo}, {"a", kOne}}, {}, {}, {}, {}, 2},
      {"empty", {}, {}, {}, {}, {}, {}, 0},
      {"added and removed", {{"a", kOne}}, {{"b", kTwo}}, {"b"}, {"a"}, {}, {}, 0},
      {"changed", {{"a", kOne}}, {{"a", kTwo}}, {}, {}, {"a"}, {}, 0},
      {"moved", {{"a", kOne}, {"c", kTwo}}, {{"b", kOne}, {"c", kTwo}}, {}, {}, {}, {"a -> b"}, 1},
      {"a copy: one move, one addition",
       {{"a", kOne}}, {{"b", kOne}, {"c", kOne}}, {"c"}, {}, {}, {"a -> b"}, 0},
      {"two files of one content both moved, first with first",
       {{"a1", kOne}, {"a2", kOne}}, {{"b1", kOne}, {"b2", kOne}}, {}, {}, {}, {"a1 -> b1", "a2 -> b2"}, 0},
      {"duplicates gone, one left: one move, one removal",
       {{"a1", kOne}, {"a2", kOne}}, {{"b", kOne}}, {}, {"a2"}, {}, {"a1 -> b"}, 0},
      {"a path that stays does not pair",
       {{"a", kOne}, {"b", kOne}}, {{"a", kOne}, {"c", kOne}}, {}, {}, {}, {"b -> c"}, 1},
      {"the error text is no digest", {{"a", kError}}, {{"b", kError}}, {"b"}, {"a"}, {}, {}, 0},
      {"read now, unreadable then", {{"a", kError}}, {{"a", kOne}}, {}, {}, {"a"}, {}, 0},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ListDifference difference = CompareLists(c.oldList, c.newList);
    EXPECT_EQ(difference.added, c.added);
    EXPECT_EQ(difference.removed, c.removed);
    EXPECT_EQ(difference.changed, c.changed);
    // Flattened to text so that one vector comparison checks both ends of each move and their
    // order.
    std::vector<std::string> moved;
    for (const ListMove& move : difference.moved) moved.push_back(move.from + " -> " + move.to);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(difference.unchangedCount, c.unchanged);
    // Unchanged files do not count against Empty(): the "equal" row has 2 of them and is still
    // empty.
    EXPECT_EQ(difference.Empty(), c.added.empty() && c.removed.empty() && c.changed.empty() && c.moved.empty());
  }
}

class LoadListedFilesTest : public ListFileTest {};

TEST_F(LoadListedFilesTest, PathsBelowTheListsFolderComeOutRelativeAndTheLastLineForAPathWins) {
  const std::string list = Write("lists/x.md5", "# comment\r\n" +
                                                    DigestLine(kOne, ':', kFixedTimestamp, "a.jpg") + "\r\n" +
                                                    DigestLine(kOne, ':', kFixedTimestamp, At("lists/b.jpg")) + "\r\n" +
                                                    DigestLine(kOne, ':', kFixedTimestamp, "/elsewhere/c.jpg") + "\r\n" +
                                                    DigestLine(kTwo, '*', kFixedTimestamp, "a.jpg") + "\r\n");
  std::vector<ListedFile> entries;
  ASSERT_TRUE(LoadListedFiles(front_, list, entries));
  // Stops the test here on a wrong size, as the indexing below would run past the end.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].path, "a.jpg");
  // The later line replaces the digest, kOne by kTwo, but the entry keeps its first place, index
  // 0.
  EXPECT_EQ(entries[0].digest, kTwo);
  EXPECT_EQ(entries[1].path, "b.jpg");
  EXPECT_EQ(entries[2].path, "/elsewhere/c.jpg");

  EXPECT_FALSE(LoadListedFiles(front_, At("lists/none.md5"), entries));
}

}  // namespace
}  // namespace provendex::testing
