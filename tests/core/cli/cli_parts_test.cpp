// check --part K/N and merge end to end: four parts of a check run on this
// machine and merged say what one run over the whole lists says, and a
// part that is missing or given twice is named.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "provendex/path_share.h"
#include "shell.h"
#include "shell_run.h"
#include "temporary_folder_test.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

using Ran = ShellRun;

class CliPartsTest : public TemporaryFolderTest {
 protected:
  // Runs the tool in the temporary folder; standard output to `outFile`
  // there when one is named.
  Ran Run(const std::vector<std::string>& arguments, const std::string& outFile = "") {
    if (outFile.empty()) return RunShell(CliCommand(root_, arguments), root_);
    Ran ran = RunShell(CliCommand(root_, arguments) + " >" + Quoted(At(outFile)), root_);
    ran.out = ReadBytes(At(outFile));
    return ran;
  }

  // Two lists, one in the program's own layout and one as md5sum writes it,
  // of 60 files in folders; then some changed, missing, and one now a folder
  // (unreadable as a file).
  void MakeCollection() {
    for (int i = 0; i < 60; ++i) {
      Write("own/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "content " + std::to_string(i));
      Write("gnu/d" + std::to_string(i % 5) + "/g" + std::to_string(i), "other " + std::to_string(i));
    }
    ASSERT_EQ(Run({"record", "-o", "own.md5", "own"}).status, 0);
    ASSERT_EQ(std::system(("cd " + Quoted(root_) + " && find gnu -type f | sort -r | xargs md5sum > gnu.md5").c_str()), 0);
    for (const char* changed : {"own/d3/f3", "own/d1/f50", "gnu/d0/g10", "gnu/d4/g59"}) Write(changed, "changed");
    for (const char* gone : {"own/d2/f9", "own/d6/f41", "gnu/d1/g11"}) std::remove(At(gone).c_str());
    std::remove(At("gnu/d2/g2").c_str());
    Write("gnu/d2/g2/inside", "a folder where a file was");
  }

};

const std::string kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

// "seconds" is the one figure that differs from run to run.
std::string WithoutSeconds(const std::string& json) {
  return std::regex_replace(json, std::regex("\"seconds\": [0-9.]+"), "\"seconds\": S");
}

TEST(PathShareTest, HashIsFnv1a64AndSharesAreWellFormed) {
  // Published FNV-1a 64 test values.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8u);
  for (const char* bad : {"0/4", "5/4", "x/y", "1/0", "/4", "1/", "-1/4", "+1/4", " 1/4", "1/4x", "1//4", "4"}) {
    EXPECT_FALSE(ParsePathShare(bad).has_value()) << bad;
  }
  const auto share = ParsePathShare("3/4");
  ASSERT_TRUE(share.has_value());
  EXPECT_EQ(share->part, 3u);
  EXPECT_EQ(share->count, 4u);
}

TEST_F(CliPartsTest, FourPartsMergedSayWhatOneRunSays) {
  MakeCollection();
  for (const bool all : {false, true}) {
    std::vector<std::string> whole = {"check", "--json", "own.md5", "gnu.md5"};
    if (all) whole.insert(whole.begin() + 1, "--all");
    const Ran one = Run(whole);
    EXPECT_EQ(one.status, 1) << one.err;
    std::vector<std::string> reports;
    std::uint64_t filesInParts = 0;
    for (int k = 1; k <= 4; ++k) {
      std::vector<std::string> part = whole;
      part.insert(part.begin() + 1, {"--part", std::to_string(k) + "/4"});
      reports.push_back("part" + std::to_string(k) + ".json");
      const Ran ran = Run(part, reports.back());
      EXPECT_LE(ran.status, 1) << ran.err;
      for (const std::string& line : SplitLines(ran.out)) {
        std::smatch files;
        ASSERT_TRUE(std::regex_search(line, files, std::regex("\"files\": ([0-9]+)"))) << line;
        filesInParts += std::stoull(files[1]);
      }
    }
    EXPECT_EQ(filesInParts, 120u);  // every entry in exactly one part
    std::vector<std::string> merge = {"merge"};
    merge.insert(merge.end(), reports.begin(), reports.end());
    const Ran merged = Run(merge);
    EXPECT_EQ(merged.status, 1) << merged.err;
    EXPECT_EQ(WithoutSeconds(merged.out), WithoutSeconds(one.out)) << "--all " << all;
    // The summary lines of one run, without what it said of each file.
    std::string summaries;
    for (const std::string& line : SplitLines(one.err)) {
      if (line.find("files checked") != std::string::npos) summaries += line + "\n";
    }
    EXPECT_EQ(merged.err, summaries);
    EXPECT_NE(summaries.find("own.md5: 60 files checked: 2 changed, 2 missing"), std::string::npos) << summaries;
  }
}

// A list of one entry and a line not understood: three of the four shares
// hold no entry, and are still lists read, not lists of which nothing was
// understood.
TEST_F(CliPartsTest, SharesWithoutEntriesMergeAsOneRun) {
  Write("one/a", "abc");
  Write("one.md5", kAbcMd5 + "  one/a\nnot a digest line\n");
  const Ran one = Run({"check", "--json", "one.md5"});
  EXPECT_EQ(one.status, 1) << one.err;
  std::vector<std::string> merge = {"merge"};
  for (int k = 1; k <= 4; ++k) {
    merge.push_back(std::to_string(k) + ".json");
    const Ran part = Run({"check", "--part", std::to_string(k) + "/4", "--json", "one.md5"}, merge.back());
    EXPECT_EQ(part.status, 1) << part.err;
  }
  const Ran merged = Run(merge);
  EXPECT_EQ(merged.status, 1) << merged.err;
  EXPECT_EQ(WithoutSeconds(merged.out), WithoutSeconds(one.out));
  EXPECT_EQ(merged.err, "one.md5: 1 file checked: 1 line not understood\n");
}

// Damaged files, with what is known of each, and unreadable ones with
// their reasons, merged from two parts as one run gives them.
TEST_F(CliPartsTest, DamagedFilesMergeAsOneRun) {
  std::string list = "# Recorded 2026-12-16T10:00:00Z by Provendex 1.0.0\n";
  for (int i = 0; i < 8; ++i) {
    const std::string name = "c/f" + std::to_string(i);
    Write(name, "abc");
    list += kAbcMd5 + "  " + name + "\n";
  }
  Write("c.md5", list);
  ASSERT_EQ(std::system(("cd " + Quoted(root_) +
                         " && for f in c/f1 c/f4 c/f6; do printf abd >$f; touch -d '2026-12-01T00:00:00Z' $f; done"
                         " && printf ab >c/f5 && touch -d '2026-12-02T00:00:00Z' c/f5 && rm c/f2 && mkdir c/f2")
                            .c_str()),
            0);
  const Ran one = Run({"check", "--json", "c.md5"});
  EXPECT_EQ(one.status, 1) << one.err;
  EXPECT_NE(one.out.find("\"damaged_details\": {\"c/f1\": {\"size\": 3, \"modified\": \"2026-12-01T00:00:00Z\", "
                         "\"recorded\": \"2026-12-16T10:00:00Z\"}, "),
            std::string::npos)
      << one.out;
  EXPECT_NE(one.out.find("\"c/f5\": {\"size\": 2, \"modified\": \"2026-12-02T00:00:00Z\""), std::string::npos)
      << one.out;
  std::vector<std::string> merge = {"merge"};
  for (int k = 1; k <= 2; ++k) {
    merge.push_back(std::to_string(k) + ".json");
    EXPECT_EQ(Run({"check", "--part", std::to_string(k) + "/2", "--json", "c.md5"}, merge.back()).status, 1);
  }
  const Ran merged = Run(merge);
  EXPECT_EQ(merged.status, 1) << merged.err;
  EXPECT_EQ(WithoutSeconds(merged.out), WithoutSeconds(one.out));
  EXPECT_EQ(merged.err, "c.md5: 8 files checked: 4 damaged, 1 unreadable\n");
}

TEST_F(CliPartsTest, MergeLogAppendsTheRecordOneRunAppends) {
  MakeCollection();
  const std::regex moment("# Checked [0-9T:Z-]+ ");
  for (const std::string list : {"own.md5", "gnu.md5"}) {
    const Ran one = Run({"check", "--log", "--report", At("reports"), list});
    EXPECT_EQ(one.status, 1) << one.err;
    const std::string logged = ReadBytes(At(list));
    std::vector<std::string> reports;
    for (int k = 1; k <= 4; ++k) {
      reports.push_back(list + "." + std::to_string(k) + ".json");
      Run({"check", "--part", std::to_string(k) + "/4", "--json", list}, reports.back());
    }
    const Ran merged = Run({"merge", "--log", reports[2], reports[0], reports[3], reports[1]});
    EXPECT_EQ(merged.status, 1) << merged.err;
    const std::string after = ReadBytes(At(list));
    // The list gained one line, the same record but for its moment.
    ASSERT_EQ(after.compare(0, logged.size(), logged), 0) << list;
    const std::vector<std::string> before = SplitLines(logged);
    const std::vector<std::string> now = SplitLines(after);
    ASSERT_EQ(now.size(), before.size() + 1) << list;
    EXPECT_EQ(std::regex_replace(now.back(), moment, "# Checked T "),
              std::regex_replace(before.back(), moment, "# Checked T "));
    EXPECT_NE(now.back().find("files, 2 changed, "), std::string::npos) << now.back();
  }
}

TEST_F(CliPartsTest, MergeLogRecordsWhenTheFirstPartBegan) {
  MakeCollection();
  std::vector<std::string> reports;
  for (int k = 1; k <= 4; ++k) {
    reports.push_back(std::to_string(k) + ".json");
    Run({"check", "--part", std::to_string(k) + "/4", "--json", "own.md5"}, reports.back());
  }
  const std::regex started("\"started\": \"[0-9T:Z-]+\"");
  for (const std::string& report : reports) {
    ASSERT_TRUE(std::regex_search(ReadBytes(At(report)), started)) << report;
  }
  // Parts that ran days before the merge, the third first; and one report
  // that does not say when it began, as an older version wrote it.
  const auto beganAt = [&](const std::string& report, const std::string& moment) {
    WriteBytes(At(report), std::regex_replace(ReadBytes(At(report)), started, moment));
  };
  beganAt("1.json", "\"started\": \"2026-03-04T05:06:09Z\"");
  beganAt("3.json", "\"started\": \"2026-03-04T05:06:07Z\"");
  // A check of the whole list while the parts are put together.
  ASSERT_EQ(Run({"check", "--log", "--report", At("reports"), "own.md5"}).status, 1);
  const std::string before = ReadBytes(At("own.md5"));
  const Ran merged = Run({"merge", "--log", "1.json", "2.json", "3.json", "4.json"});
  EXPECT_EQ(merged.status, 1) << merged.err;
  const std::vector<std::string> lines = SplitLines(ReadBytes(At("own.md5")));
  ASSERT_EQ(lines.size(), SplitLines(before).size() + 1);
  EXPECT_EQ(lines.back().rfind("# Checked 2026-03-04T05:06:07Z by Provendex ", 0), 0u) << lines.back();
  // The history still lists the records oldest first.
  const std::vector<std::string> history = SplitLines(Run({"history", "--report", At("reports"), "own.md5"}).out);
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[2].rfind("2026-03-04T05:06:07Z ", 0), 0u) << history[2];
  EXPECT_EQ(history[3].rfind("2026-03-04T", 0), std::string::npos) << history[3];

  WriteBytes(At("2.json"), std::regex_replace(ReadBytes(At("2.json")), std::regex(", \"started\": \"[^\"]*\""), ""));
  const std::string logged = ReadBytes(At("own.md5"));
  const Ran unknown = Run({"merge", "--log", "1.json", "2.json", "3.json", "4.json"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("own.md5: a part does not say when it was checked"), std::string::npos) << unknown.err;
  EXPECT_EQ(ReadBytes(At("own.md5")), logged);
  // Without --log the moment is not needed.
  EXPECT_EQ(Run({"merge", "1.json", "2.json", "3.json", "4.json"}).status, 1);
}

TEST_F(CliPartsTest, MissingAndDuplicatedPartsAreNamed) {
  MakeCollection();
  for (int k = 1; k <= 4; ++k) {
    Run({"check", "--part", std::to_string(k) + "/4", "--json", "own.md5", "gnu.md5"}, std::to_string(k) + ".json");
  }
  struct Case {
    std::vector<std::string> reports;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {{"1.json", "2.json", "4.json"}, {"own.md5: part 3/4 is missing", "gnu.md5: part 3/4 is missing"}},
      {{"1.json", "2.json", "3.json", "4.json", "2.json"},
       {"own.md5: part 2/4 is given more than once (2.json, 2.json)"}},
      {{"4.json"}, {"own.md5: part 1/4 is missing", "own.md5: part 2/4 is missing", "gnu.md5: part 3/4 is missing"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> merge = {"merge"};
    merge.insert(merge.end(), c.reports.begin(), c.reports.end());
    const Ran ran = Run(merge);
    EXPECT_EQ(ran.status, 2) << ran.err;
    for (const std::string& told : c.told) EXPECT_NE(ran.err.find(told), std::string::npos) << ran.err;
    EXPECT_NE(ran.out.find("{\"list\": \"own.md5\", \"error\": "), std::string::npos) << ran.out;
  }
}

TEST_F(CliPartsTest, PartsOfDifferentListsOrDivisionsAreRefused) {
  MakeCollection();
  Run({"check", "--part", "1/2", "--json", "gnu.md5"}, "a.json");
  Run({"check", "--part", "2/3", "--json", "gnu.md5"}, "b.json");
  const Ran divisions = Run({"merge", "a.json", "b.json"});
  EXPECT_EQ(divisions.status, 2);
  EXPECT_NE(divisions.err.find("divided in 3 parts here and in 2 before"), std::string::npos) << divisions.err;

  // The list grew between the two parts: they read different lists.
  WriteBytes(At("gnu.md5"), ReadBytes(At("gnu.md5")) + "0cc175b9c0f1b6a831c399e269772661  gnu/late\n");
  Run({"check", "--part", "2/2", "--json", "gnu.md5"}, "c.json");
  const Ran grown = Run({"merge", "a.json", "c.json"});
  EXPECT_EQ(grown.status, 2);
  EXPECT_NE(grown.err.find("gnu.md5: the parts did not read the same list"), std::string::npos) << grown.err;

  Write("plain.json", "{\"list\": \"gnu.md5\", \"files\": 1}\n");
  const Ran notPart = Run({"merge", "plain.json"});
  EXPECT_EQ(notPart.status, 2);
  EXPECT_NE(notPart.err.find("plain.json line 1 is not the report of a part"), std::string::npos) << notPart.err;
}

TEST_F(CliPartsTest, MalformedPartsAndWholeListOptionsAreRefused) {
  MakeCollection();
  const std::vector<std::vector<std::string>> refused = {
      {"--part", "0/4"}, {"--part", "5/4"}, {"--part", "x/y"}, {"--part", "1/4", "--update"},
      {"--part", "1/4", "--new"}, {"--part", "1/4", "--log"}};
  for (const auto& options : refused) {
    std::vector<std::string> arguments = {"check"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("own.md5");
    const std::string before = ReadBytes(At("own.md5"));
    const Ran ran = Run(arguments);
    EXPECT_EQ(ran.status, 2) << options[1];
    EXPECT_NE(ran.err.find("--part"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ReadBytes(At("own.md5")), before);
  }
}

}  // namespace
}  // namespace provendex::testing
