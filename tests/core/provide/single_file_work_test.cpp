// A single file named by a drop, by Add a .md5 File or by the pop-up's
// re-digest commands is work like a folder's: announced before it is asked
// for, counted in the total from the start, reported while a large file is
// read, and stopped by a Cancel given meanwhile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fixed_options.h"
#include "held_provider.h"
#include "provendex/commands.h"
#include "provendex/digest_document.h"
#include "provendex/file_digest.h"
#include "provendex/parallel_digest_provider.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitsPerFile = 4;

// Public: the cases of a table reach it through a reference.
class SingleFileWorkTest : public testing::TemporaryFolderTest {
 public:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    doc_.SetDigestProvider(&provider_);
  }

  using TemporaryFolderTest::Write;

  // Three listed files, lines 0 and 2 selected; their content then changes,
  // so a line re-digested gets "*".
  std::vector<std::string> ListThreeAndSelectTwo() {
    std::vector<std::string> paths;
    for (const char* name : {"a", "b", "c"}) paths.push_back(Write(name, name));
    for (const std::string& path : paths) {
      DigestDocument::WorkScope work(doc_);
      doc_.ProcessFile(path, "", false);
    }
    for (const std::string& path : paths) Write(fs::path(path).filename().string(), "changed");
    doc_.DeselectAll();
    doc_.SetSelected(0, true);
    doc_.SetSelected(2, true);
    return paths;
  }

  // What the preparation of a case left in the records.
  void ForgetRecords() {
    provider_.asked.clear();
    provider_.expected.clear();
    provider_.unannounced.clear();
    front_.progressSeen.clear();
    front_.workEnds.clear();
  }

  testing::ScriptedFrontEnd front_;
  testing::HeldProvider provider_{kWaitsPerFile};
  DigestDocument doc_{front_, testing::FixedOptions()};
};

TEST_F(SingleFileWorkTest, EachEntryAnnouncesCountsAndReportsWhileTheFileIsRead) {
  struct Case {
    const char* name;
    // Makes the files; gives the paths the command should digest, in order.
    std::function<std::vector<std::string>(SingleFileWorkTest&)> prepare;
    std::function<void(SingleFileWorkTest&, const std::vector<std::string>&)> command;
    const char* statusAfter;
    bool finishedWaitsForTheEnd;  // inside the work, the status names the file in hand
  };
  const auto oneFile = [](const char* name) {
    return [name](SingleFileWorkTest& t) { return std::vector{t.Write(name, name)}; };
  };
  const auto threeListed = [](SingleFileWorkTest& t) {
    const std::vector<std::string> paths = t.ListThreeAndSelectTwo();
    return std::vector{paths[0], paths[2]};
  };
  const Case cases[] = {
      {"a dropped file", oneFile("dropped.bin"),
       [](SingleFileWorkTest& t, const std::vector<std::string>& paths) {
         commands::DropFile(t.doc_, paths[0], "bin", /*ctrlKeyDown=*/false);
       },
       "Finished", true},
      {"a list dropped with Ctrl held", oneFile("held.md5"),
       [](SingleFileWorkTest& t, const std::vector<std::string>& paths) {
         commands::DropFile(t.doc_, paths[0], "md5", /*ctrlKeyDown=*/true);
       },
       "Finished", true},
      {"Add a .md5 File", oneFile("added.md5"),
       [](SingleFileWorkTest& t, const std::vector<std::string>& paths) {
         t.front_.filesToOpen = {paths[0]};
         commands::AddMd5File(t.doc_);
       },
       "Finished", true},
      {"pop-up Recalculate", threeListed,
       [](SingleFileWorkTest& t, const std::vector<std::string>&) { commands::RecalculateSelected(t.doc_); },
       "Recalculate finished", false},
      {"pop-up Force Update", threeListed,
       [](SingleFileWorkTest& t, const std::vector<std::string>&) { commands::ForceUpdateSelected(t.doc_); },
       "Update finished", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_.Clear();
    const std::vector<std::string> paths = c.prepare(*this);
    ForgetRecords();
    {
      DigestDocument::WorkScope command(doc_);  // as the window runs every command
      c.command(*this, paths);
      EXPECT_EQ(doc_.StatusText(),
                c.finishedWaitsForTheEnd ? "Processing : " + paths.back() : std::string(c.statusAfter));
    }
    EXPECT_EQ(provider_.asked, paths);
    EXPECT_TRUE(provider_.unannounced.empty()) << provider_.unannounced.front();
    // The total is known from the first report on, and the waits for the
    // first file are reported before it is done.
    ASSERT_FALSE(front_.progressSeen.empty());
    for (const WorkProgress& progress : front_.progressSeen) EXPECT_EQ(progress.filesTotal, paths.size());
    ASSERT_GE(front_.progressSeen.size(), static_cast<std::size_t>(kWaitsPerFile));
    for (int i = 0; i < kWaitsPerFile; ++i) EXPECT_EQ(front_.progressSeen[i].filesDone, 0u);
    EXPECT_EQ(front_.progressSeen.back().filesDone, paths.size());
    EXPECT_EQ(doc_.StatusText(), c.statusAfter);
    EXPECT_EQ(provider_.abandoned, 0);
  }
}

TEST_F(SingleFileWorkTest, CancelWhileAFileIsReadStopsItAndWritesNoLineForIt) {
  const std::vector<std::string> paths = ListThreeAndSelectTwo();
  const std::vector<std::string> before{std::string(doc_.Line(0)), std::string(doc_.Line(1)),
                                        std::string(doc_.Line(2))};
  ForgetRecords();
  provider_.onWait = [&] {
    if (provider_.asked.size() == 2 && provider_.waits % kWaitsPerFile == 2) doc_.RequestCancel();
  };
  {
    DigestDocument::WorkScope command(doc_);
    commands::RecalculateSelected(doc_);
  }
  EXPECT_EQ(provider_.asked, (std::vector{paths[0], paths[2]}));
  EXPECT_EQ(provider_.abandoned, 1);
  ASSERT_EQ(doc_.Count(), 3);
  EXPECT_EQ(doc_.Line(0)[kMarkerColumn - 1], '*');  // re-digested before the Cancel
  EXPECT_EQ(doc_.Line(1), before[1]);
  EXPECT_EQ(doc_.Line(2), before[2]);  // its file was never digested: the line says what it said
  EXPECT_EQ(doc_.StatusText(), "Cancelled");
  EXPECT_EQ(front_.workEnds, std::vector<bool>{true});
}

// The real provider: a path nobody announced goes through its workers when
// nothing else is queued, so its caller hears from the waiting hook; and a
// hook that no longer wants the digest stops the reading at once.
class ParallelProviderWaitTest : public SingleFileWorkTest {};

TEST_F(ParallelProviderWaitTest, UnannouncedPathIsReadByTheWorkers) {
  ParallelDigestProvider parallel;
  const std::string path = Write("alone", std::string(100000, 'x'));
  std::string digest, expected;
  ASSERT_TRUE(FileDigest(path, expected));
  ASSERT_TRUE(parallel.Digest(path, digest));
  EXPECT_EQ(digest, expected);
  EXPECT_EQ(parallel.Progress().bytesRead, 100000u);  // the workers read it, not the caller
  EXPECT_EQ(parallel.BytesDigested(), 100000u);
}

TEST_F(ParallelProviderWaitTest, HookThatSaysStopEndsTheWaitForALargeFile) {
  // Sparse: no disk space, but 3 GiB to digest, far more than one wait.
  const std::string path = Write("large", "");
  fs::resize_file(path, std::uint64_t{3} << 30);
  ParallelDigestProvider parallel;
  int hookCalls = 0;
  parallel.SetWaitingHook([&] { return ++hookCalls < 2; });
  std::string digest = "untouched";
  EXPECT_FALSE(parallel.Digest(path, digest));
  EXPECT_EQ(hookCalls, 2);
  EXPECT_EQ(digest, "untouched");
  EXPECT_LT(parallel.Progress().bytesRead, std::uint64_t{3} << 30);

  // The provider goes on serving afterwards.
  const std::string small = Write("small", "abc");
  ASSERT_TRUE(parallel.Digest(small, digest));
  EXPECT_EQ(digest, "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace provendex
