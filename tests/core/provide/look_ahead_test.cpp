// Work that a provider digests ahead, and work cancelled part-way, through the
// list reader and the command line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "provendex/command_line.h"
#include "provendex/digest_document.h"
#include "recording_provider.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

// Builds digest lists and command lines, runs them through a real DigestDocument, and compares
// what its digest provider was told to expect with what it was then asked for. A RecordingProvider
// keeps both sequences, while the scripted front end keeps the progress reports and can cancel
// from inside one. The provider has to be set before the list or command line is opened, since the
// announcements are made during that call.
class LookAheadTest : public testing::TemporaryFolderTest {
 protected:
  // A list recording `count` files of the folder "data" beside it.
  std::string MakeList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
      Write("data/f" + std::to_string(i), "content " + std::to_string(i));
      // Each line carries the same all-zero digest, 32 characters wide, because these tests
      // compare paths and progress, not digests.
      list += std::string(32, '0') + " : 12/15/26 01:52:44 : data/f" + std::to_string(i) + "\r\n";
    }
    return Write("list.md5", list);
  }

  testing::ScriptedFrontEnd front_;
};

TEST_F(LookAheadTest, ListReaderAnnouncesEveryRecordedFileInOrder) {
  DigestDocument doc(front_);
  testing::RecordingProvider provider;
  doc.SetDigestProvider(&provider);
  doc.OpenDigestFile(MakeList(5), false);
  EXPECT_EQ(provider.asked.size(), 5u);
  // Comparing whole vectors checks order as well as content, so a path announced but never asked
  // for fails too.
  EXPECT_EQ(provider.expected, provider.asked);
  EXPECT_EQ(front_.progressSeen.back().filesTotal, 5u);
}

TEST_F(LookAheadTest, LongListIsAnnouncedInOrderAFewThousandPathsAhead) {
  // The paths need not exist: what counts is what is announced, and when.
  std::string list;
  constexpr int kLines = 20000;
  for (int i = 0; i < kLines; ++i) {
    // Adds four comment lines, at 0, 5000, 10000 and 15000; the expected total stays 20000, so
    // they must not count as files.
    if (i % 5000 == 0) list += "# part " + std::to_string(i) + "\n";
    list += std::string(32, '0') + " : 12/15/26 01:52:44 : gone/f" + std::to_string(i) + "\n";
  }
  DigestDocument doc(front_);
  testing::RecordingProvider provider;
  doc.SetDigestProvider(&provider);
  doc.OpenDigestFile(Write("long.md5", list), false);
  ASSERT_EQ(provider.asked.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(provider.expected, provider.asked);
  EXPECT_EQ(front_.progressSeen.back().filesTotal, static_cast<std::uint64_t>(kLines));
  EXPECT_GE(provider.mostAhead, 1000u) << "far enough ahead to keep the workers busy";
  EXPECT_LE(provider.mostAhead, 10000u) << "the whole list is not held ahead";
}

TEST_F(LookAheadTest, CommandLineAnnouncesRunsOfPlainFiles) {
  DigestDocument doc(front_);
  testing::RecordingProvider provider;
  doc.SetDigestProvider(&provider);
  const std::string a = Write("a", "1"), b = Write("b", "2"), c = Write("sub/c", "3"), d = Write("d", "4");
  // The folder splits the plain files into two runs, a with b and then d, yet c must keep its
  // place between them.
  ProcessCommandLine(doc, {"provendex", a, b, root_ + "/sub", d});
  EXPECT_EQ(provider.asked, (std::vector<std::string>{a, b, c, d}));
  EXPECT_EQ(provider.expected, provider.asked);
  EXPECT_EQ(front_.workStarts, 1) << "the whole command line is one piece of work";
}

TEST_F(LookAheadTest, ListReadCancelledPartWayIsNotMadeCurrentNorWrittenBack) {
  DigestDocument doc(front_);
  const std::string list = MakeList(10);
  const auto before = fs::last_write_time(list);
  const std::string content = [&] { std::ifstream in(list, std::ios::binary); return std::string(std::istreambuf_iterator<char>(in), {}); }();
  front_.onProgress = [&doc](const WorkProgress& progress) {
    // Cancels from within the report that counts the third file, so exactly three of the ten lines
    // are expected below.
    if (progress.filesDone == 3) doc.RequestCancel();
  };
  ProcessCommandLine(doc, {"provendex", "recalc", list});

  EXPECT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.CurrentFile(), "");
  EXPECT_EQ(doc.StatusText(), "Cancelled");
  std::ifstream in(list, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << "the list file is left whole";
  // An unchanged time also rules out a rewrite with identical bytes, which the content comparison
  // would miss.
  EXPECT_EQ(fs::last_write_time(list), before);
}

}  // namespace
}  // namespace provendex
