// A folder larger than the look-ahead window, walked for a provider that
// digests ahead: one walk gives the lines and reports a walk without
// look-ahead gives, while only a bounded number of paths is announced ahead.
#include <gtest/gtest.h>
#include <limits.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "deep_folder_chain.h"
#include "fixed_options.h"
#include "provendex/digest_document.h"
#include "recording_provider.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

// Also records how many files were done when each folder was reported.
class ReportPlacingFrontEnd : public testing::ScriptedFrontEnd {
 public:
  void FolderNotListed(const std::string& path, const std::string& reason) override {
    ScriptedFrontEnd::FolderNotListed(path, reason);
    filesDoneAtReport.push_back(progressSeen.empty() ? 0 : progressSeen.back().filesDone);
  }
  std::vector<std::uint64_t> filesDoneAtReport;
};

class FolderLookAheadTest : public testing::TemporaryFolderTest {
 protected:
  // More files than the look-ahead holds, in three folders, and below the
  // second, among its files, a folder that cannot be listed.
  static constexpr int kFiles = 12000;
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    for (int i = 0; i < kFiles; ++i) Write("tree/d" + std::to_string(i % 3) + "/f" + std::to_string(i), std::to_string(i));
    chain_.emplace(root_ + "/tree/d1", std::string(200, 'd'), PATH_MAX / 200 + 2);
  }
  void TearDown() override {
    chain_.reset();  // the chain is too deep for a plain removal
    TemporaryFolderTest::TearDown();
  }

  struct Run {
    std::string lines;
    std::vector<UnlistedFolder> reported;
    std::vector<std::uint64_t> filesDoneAtReport;
    std::vector<WorkProgress> progress;
  };
  Run Record(const std::string& folder, DigestProvider* provider) {
    ReportPlacingFrontEnd front;
    DigestDocument doc(front, testing::FixedOptions());
    doc.SetDigestProvider(provider);
    doc.ProcessFile(folder, "", false);
    EXPECT_EQ(doc.Report().unlistedFolders, front.foldersNotListed);
    return {doc.WholeText(), front.foldersNotListed, front.filesDoneAtReport, front.progressSeen};
  }

  std::optional<testing::DeepFolderChain> chain_;
};

TEST_F(FolderLookAheadTest, OneWalkGivesTheLinesAndReportsOfAWalkWithoutLookAhead) {
  // Named in its long form, the walk's paths are announced as they are;
  // otherwise each is put in its long form first.
  for (const std::string& folder : {root_ + "/tree", root_ + "/./tree"}) {
    SCOPED_TRACE(folder);
    const Run oneByOne = Record(folder, nullptr);
    testing::RecordingProvider recording;
    const Run ahead = Record(folder, &recording);

    EXPECT_EQ(ahead.lines, oneByOne.lines);
    ASSERT_EQ(oneByOne.reported.size(), 1u);
    EXPECT_EQ(oneByOne.reported.front().reason, std::strerror(ENAMETOOLONG));
    EXPECT_EQ(ahead.reported, oneByOne.reported);
    EXPECT_EQ(ahead.filesDoneAtReport, oneByOne.filesDoneAtReport) << "reported in its turn among the files";

    ASSERT_EQ(recording.asked.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(recording.expected, recording.asked);
    EXPECT_GE(recording.mostAhead, 1000u) << "far enough ahead to keep the workers busy";
    EXPECT_LE(recording.mostAhead, 10000u) << "the whole tree is not held ahead";
  }
}

TEST_F(FolderLookAheadTest, TheTotalGrowsWithTheWalkAndSaysSoUntilTheWalkEnds) {
  testing::RecordingProvider recording;
  const Run run = Record(root_ + "/tree", &recording);
  ASSERT_EQ(run.progress.size(), static_cast<std::size_t>(kFiles));
  bool grew = false;
  for (const WorkProgress& progress : run.progress) {
    EXPECT_LE(progress.filesDone, progress.filesTotal);
    if (progress.filesTotalGrowing) {
      EXPECT_LT(progress.filesTotal, static_cast<std::uint64_t>(kFiles));
      grew = true;
    } else {
      EXPECT_EQ(progress.filesTotal, static_cast<std::uint64_t>(kFiles));
    }
  }
  EXPECT_TRUE(grew) << "the first files are done while the walk still finds others";
  EXPECT_FALSE(run.progress.back().filesTotalGrowing);

  // Without look-ahead nothing is counted ahead: the total stays unknown.
  for (const WorkProgress& progress : Record(root_ + "/tree", nullptr).progress) {
    EXPECT_EQ(progress.filesTotal, 0u);
    EXPECT_FALSE(progress.filesTotalGrowing);
  }
}

TEST_F(FolderLookAheadTest, CancelStopsTheWalkAndTheLinesBehindIt) {
  // Early on the walk is still under way and is aborted; near the end it
  // has ended, and only the files held behind it are left.
  for (const std::uint64_t doneAtCancel : {3000u, 10000u}) {
    SCOPED_TRACE(doneAtCancel);
    testing::ScriptedFrontEnd front;
    DigestDocument doc(front, testing::FixedOptions());
    testing::RecordingProvider recording;
    doc.SetDigestProvider(&recording);
    front.onProgress = [&doc, doneAtCancel](const WorkProgress& progress) {
      if (progress.filesDone == doneAtCancel) doc.RequestCancel();
    };
    doc.ProcessFile(root_ + "/tree", "", false);

    EXPECT_EQ(doc.Count(), static_cast<int>(doneAtCancel));
    EXPECT_EQ(recording.asked.size(), doneAtCancel);
    if (doneAtCancel == 3000) {
      EXPECT_TRUE(doc.TreeWalker().Aborted());
    }
    EXPECT_EQ(doc.StatusText(), "Cancelled");
    EXPECT_EQ(front.workEnds, std::vector<bool>{true});
    EXPECT_FALSE(doc.Progress().filesTotalGrowing);
  }
}

}  // namespace
}  // namespace provendex
