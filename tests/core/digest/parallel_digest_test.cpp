// The parallel engine and the provider built on it: every result equal to
// FileDigest's, whatever the files, the limits and the order of asking; the
// document's lines through the provider equal to those made one by one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "provendex/digest_document.h"
#include "provendex/file_digest.h"
#include "provendex/parallel_digest.h"
#include "provendex/parallel_digest_provider.h"
#include "fixed_options.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

const std::string kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

std::string DigestOfFile(const std::string& path) {
  std::string digest;
  EXPECT_TRUE(FileDigest(path, digest)) << path;
  return digest;
}

class ParallelDigestTest : public testing::TemporaryFolderTest {
 protected:
  // A file of `size` pseudo-random bytes drawn from `seed`.
  std::string Write(const std::string& name, std::size_t size, unsigned seed = 1) {
    std::string content(size, '\0');
    std::mt19937 generator(seed);
    for (char& byte : content) byte = static_cast<char>(generator());
    return TemporaryFolderTest::Write(name, content);
  }

  std::string MakeFifo(const std::string& name) {
    const std::string path = root_ + "/" + name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return path;
  }

  // Files of the sizes that matter to the padding and to the lane buffers,
  // random sizes up to some MiB, and names that cannot be digested.
  std::vector<std::string> MixedPaths() {
    std::vector<std::string> paths;
    const std::size_t sizes[] = {0,    1,    55,   56,    63,    64,    65,    119,       120,
                                 1023, 1024, 1025, 32767, 32768, 32769, 65536, 3 << 20};
    unsigned seed = 1;
    for (const std::size_t size : sizes) paths.push_back(Write("sized/" + std::to_string(size), size, seed++));
    std::mt19937 generator(99);
    std::uniform_int_distribution<std::size_t> random(0, 300000);
    for (int i = 0; i < 40; ++i) paths.push_back(Write("random/" + std::to_string(i), random(generator), seed++));

    paths.push_back(root_ + "/missing");
    paths.push_back(root_ + "/sized");  // a folder
    paths.push_back(MakeFifo("pipe"));
    paths.push_back("/dev/null");
    // Report a size of 0 but hold text, which the second gives a page or so
    // per read: read until a read gives nothing.
    for (const char* pseudo : {"/proc/version", "/proc/kallsyms"})
      if (fs::exists(pseudo)) paths.push_back(pseudo);
    paths.push_back("");
    fs::create_symlink(paths.front(), root_ + "/link-to-file");
    paths.push_back(root_ + "/link-to-file");
    fs::create_directory_symlink(root_ + "/sized", root_ + "/link-to-folder");
    paths.push_back(root_ + "/link-to-folder");
    // Shuffled, so that short and long files and failures share the lanes.
    std::shuffle(paths.begin(), paths.end(), generator);
    return paths;
  }

};

// Each row runs the same queue through an engine with other limits: one or
// two workers, lane buffers of two blocks (every read leaves a partial
// block), and no look-ahead beyond the oldest path.
struct LimitsCase {
  const char* name;
  ParallelDigest::Limits limits;
};

const LimitsCase kLimitsCases[] = {
    {"defaults", {}},
    {"one worker, tiny buffers", {1, 4096, std::uint64_t{256} << 20, 128}},
    {"two workers, odd buffer", {2, 4096, std::uint64_t{256} << 20, 1000}},
    {"no look-ahead", {2, 1, 1, 32 * 1024}},
};

TEST_F(ParallelDigestTest, EveryResultIsWhatFileDigestGives) {
  const std::vector<std::string> paths = MixedPaths();
  for (const LimitsCase& row : kLimitsCases) {
    SCOPED_TRACE(row.name);
    ParallelDigest engine(row.limits);
    engine.Push(paths);
    for (const std::string& path : paths) {
      ASSERT_FALSE(engine.Empty());
      ASSERT_EQ(engine.FrontPath(), path);
      const FileDigestResult result = engine.TakeFront();
      std::string expected;
      const bool opened = FileDigest(path, expected);
      EXPECT_EQ(result.opened, opened) << path;
      if (!opened) continue;
      EXPECT_EQ(result.Text(), expected) << path;
      if (!path.starts_with("/proc/")) {
        EXPECT_EQ(result.bytes, fs::file_size(path)) << path;
      }
    }
    EXPECT_TRUE(engine.Empty());
  }
}

TEST_F(ParallelDigestTest, ThousandsOfEmptyFiles) {
  std::vector<std::string> paths;
  for (int i = 0; i < 3000; ++i) paths.push_back(Write("empty/" + std::to_string(i), 0));
  ParallelDigest engine;
  engine.Push(paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const FileDigestResult result = engine.TakeFront();
    ASSERT_TRUE(result.opened);
    ASSERT_EQ(result.Text(), kEmptyDigest);
  }
  EXPECT_EQ(engine.FilesDigested(), paths.size());
}

TEST_F(ParallelDigestTest, OneLargeFileAmongTinyOnes) {
  std::vector<std::string> paths;
  for (int i = 0; i < 100; ++i) paths.push_back(Write("tiny/" + std::to_string(i), 1 + i % 70, i));
  paths.insert(paths.begin() + 30, Write("large", 40 << 20, 7));
  ParallelDigest engine;
  // The large file shares the lanes, is left alone once the first tiny
  // files are done, and shares them again when more come.
  engine.Push(std::vector<std::string>(paths.begin(), paths.begin() + 31));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine.BytesRead() < (8 << 20) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  engine.Push(std::vector<std::string>(paths.begin() + 31, paths.end()));
  for (const std::string& path : paths) {
    const FileDigestResult result = engine.TakeFront();
    std::string expected;
    ASSERT_TRUE(FileDigest(path, expected));
    EXPECT_EQ(result.Text(), expected) << path;
  }
}

// Large files that one worker took together: a worker left with nothing is
// handed some part way through, and goes on from where the other stopped.
// Buffers of odd sizes leave partial blocks to hand over; a file dropped
// while it may be in either worker's hands ends cleanly.
TEST_F(ParallelDigestTest, FilesHandedToAnotherWorkerPartWayGiveTheirWholeDigest) {
  std::vector<std::string> paths;
  for (unsigned i = 0; i < 2; ++i) paths.push_back(Write("large/" + std::to_string(i), (24 << 20) + i * 4097, 40 + i));
  std::vector<std::string> expected;
  for (const std::string& path : paths) expected.push_back(DigestOfFile(path));
  const auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto descriptorsBefore = openDescriptors();
  for (const std::size_t chunk : {std::size_t{1000}, std::size_t{64 * 1024}}) {
    SCOPED_TRACE(chunk);
    ParallelDigest engine({2, 4096, std::uint64_t{1} << 30, chunk});
    engine.Push(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const FileDigestResult result = engine.TakeFront();
      EXPECT_EQ(result.Text(), expected[i]) << paths[i];
      EXPECT_EQ(result.bytes, fs::file_size(paths[i])) << paths[i];
    }
    // The first worker to visit the queue takes both files (every kernel
    // has two lanes or more); the other has nothing until one is handed
    // over.
    EXPECT_GT(engine.FilesHandedOver(), 0u);
    // Dropped and cleared part way, with files maybe handed over and not
    // yet taken: their descriptors are closed all the same.
    const std::uint64_t readBefore = engine.BytesRead();
    engine.Push(paths);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.BytesRead() < readBefore + (8 << 20) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.DropFront();
    engine.Clear();
  }
  EXPECT_EQ(openDescriptors(), descriptorsBefore);

  // Files replaced under their names once opened are digested as they were
  // opened, whichever worker finishes them: one offered a file after the
  // replacement finds another file under the name and leaves it to the
  // worker that opened it.
  {
    ParallelDigest engine({2, 4096, std::uint64_t{1} << 30, 64 * 1024});
    engine.Push(paths);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.BytesRead() < (1 << 20) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (const std::string& path : paths) {
      const std::string other = Write("other", 1 << 20, 77);
      fs::rename(other, path);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(engine.TakeFront().Text(), expected[i]) << paths[i];
  }
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST_F(ParallelDigestTest, DroppedAndClearedPathsEndCleanly) {
  // A large file dropped while it is being read, then everything cleared
  // with files still queued; the engine is destroyed with work pending.
  const std::string large = Write("large", 64 << 20);
  const std::string small = Write("small", 100);
  ParallelDigest engine;
  engine.Push(std::vector<std::string>{large, small, large, small});
  engine.DropFront();
  std::string expected;
  ASSERT_TRUE(FileDigest(small, expected));
  EXPECT_EQ(engine.TakeFront().Text(), expected);
  engine.Clear();
  EXPECT_TRUE(engine.Empty());
  engine.Push(small);
  EXPECT_EQ(engine.TakeFront().Text(), expected);
  engine.Push(std::vector<std::string>(50, large));
}

// The caller takes a run of results that are already done at one lock and
// removes their entries at the next; a drop, a push and a clear in the middle
// of such a run must still see the queue in order. Each row waits until the
// workers have done all they may before the first take, so that the run is
// as long as the limits allow.
struct RunCase {
  const char* name;
  ParallelDigest::Limits limits;
  std::uint64_t doneBeforeFirstTake;
};

const RunCase kRunCases[] = {
    {"defaults", {}, 40},
    {"eight ahead", {2, 8, std::uint64_t{256} << 20, 32 * 1024}, 8},
};

void AwaitFilesDigested(const ParallelDigest& engine, std::uint64_t files) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (engine.FilesDigested() < files && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ParallelDigestTest, RunsOfDoneResultsStayInOrderThroughDropsPushesAndClear) {
  std::vector<std::string> paths, digests;
  for (unsigned i = 0; i < 40; ++i) {
    paths.push_back(Write("run/" + std::to_string(i), 10 + i, i + 1));
    digests.push_back(DigestOfFile(paths.back()));
  }
  // Still being read, as a rule, when the small files' run ends: taking
  // past the run must wait for it.
  const std::string large = Write("large", 32 << 20, 77);
  const std::string largeDigest = DigestOfFile(large);
  for (const RunCase& row : kRunCases) {
    SCOPED_TRACE(row.name);
    ParallelDigest engine(row.limits);
    engine.Push(paths);
    AwaitFilesDigested(engine, row.doneBeforeFirstTake);
    EXPECT_EQ(engine.TakeFront().Text(), digests[0]);
    EXPECT_EQ(engine.TakeFront().Text(), digests[1]);
    ASSERT_EQ(engine.Size(), 38u);
    EXPECT_EQ(engine.FrontPath(), paths[2]);
    engine.DropFront();
    EXPECT_EQ(engine.FrontPath(), paths[3]);
    EXPECT_EQ(engine.TakeFront().Text(), digests[3]);
    engine.Push(large);
    ASSERT_EQ(engine.Size(), 37u);
    for (std::size_t i = 4; i < paths.size(); ++i) {
      EXPECT_EQ(engine.FrontPath(), paths[i]);
      EXPECT_EQ(engine.TakeFront().Text(), digests[i]);
    }
    EXPECT_EQ(engine.FrontPath(), large);
    EXPECT_EQ(engine.TakeFront().Text(), largeDigest);
    EXPECT_TRUE(engine.Empty());

    // A clear part-way through a run.
    const std::uint64_t before = engine.FilesDigested();
    engine.Push(paths);
    AwaitFilesDigested(engine, before + row.doneBeforeFirstTake);
    EXPECT_EQ(engine.TakeFront().Text(), digests[0]);
    EXPECT_EQ(engine.TakeFront().Text(), digests[1]);
    engine.Clear();
    EXPECT_TRUE(engine.Empty());
    engine.Push(paths[5]);
    EXPECT_EQ(engine.FrontPath(), paths[5]);
    EXPECT_EQ(engine.TakeFront().Text(), digests[5]);
    EXPECT_TRUE(engine.Empty());
  }
}

// --- The provider --------------------------------------------------------------

std::string DigestOf(const std::string& path) {
  std::string digest;
  return FileDigest(path, digest) ? digest : "cannot open";
}

std::string DigestThrough(DigestProvider& provider, const std::string& path) {
  std::string digest;
  return provider.Digest(path, digest) ? digest : "cannot open";
}

// Polls until the workers have read `bytes` bytes; the test then changes
// files the engine has already read ahead.
void AwaitDigested(const ParallelDigestProvider& provider, std::uint64_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (provider.Progress().bytesRead < bytes && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ParallelDigestTest, ProviderAnswersPathsAskedOutOfOrderOrNeverAnnounced) {
  const std::string a = Write("a", 10, 1), b = Write("b", 100000, 2), c = Write("c", 0, 3),
                    d = Write("d", 5000, 4), stranger = Write("stranger", 77, 5);
  ParallelDigestProvider provider;
  provider.Expect({a, b, c, d});
  EXPECT_EQ(DigestThrough(provider, b), DigestOf(b));         // a is dropped
  EXPECT_EQ(DigestThrough(provider, a), DigestOf(a));         // no longer queued: on the spot
  EXPECT_EQ(DigestThrough(provider, stranger), DigestOf(stranger));
  EXPECT_EQ(DigestThrough(provider, c), DigestOf(c));         // still the head
  EXPECT_EQ(provider.Progress().filesQueued, 1u);
  provider.Reset();
  EXPECT_EQ(provider.Progress().filesQueued, 0u);
  EXPECT_EQ(DigestThrough(provider, d), DigestOf(d));
  EXPECT_EQ(provider.Progress().filesDone, 5u);

  // The same path announced twice is digested twice, in its turns.
  provider.Expect({a, b, a});
  EXPECT_EQ(DigestThrough(provider, a), DigestOf(a));
  EXPECT_EQ(DigestThrough(provider, b), DigestOf(b));
  EXPECT_EQ(DigestThrough(provider, a), DigestOf(a));
  EXPECT_EQ(provider.Progress().filesQueued, 0u);
}

// The provider keeps the hashes of the queued paths in a table of its own,
// which loses an entry as each head leaves; thousands of paths make entries
// collide and move about in it, so a slip in the removal would make a queued
// path look unannounced (or a taken one look queued).
TEST_F(ParallelDigestTest, ProviderKnowsEveryQueuedPathWhileTheHeadMoves) {
  constexpr int kPaths = 3000;
  std::vector<std::string> paths;
  for (int i = 0; i < kPaths; ++i) paths.push_back(root_ + "/absent-" + std::to_string(i));
  ParallelDigestProvider provider;
  provider.Expect(paths);
  for (int head = 0; head < kPaths; ++head) {
    if (head % 250 == 0) {
      for (int i = 0; i < kPaths; ++i)
        ASSERT_EQ(provider.Expects(paths[i]), i >= head) << "path " << i << " with head " << head;
    }
    std::string digest;
    ASSERT_FALSE(provider.Digest(paths[head], digest));  // none of them exists
  }
  EXPECT_FALSE(provider.Expects(paths.back()));
  EXPECT_EQ(provider.Progress().filesQueued, 0u);
}

TEST_F(ParallelDigestTest, ProviderGivesTheErrorForAPipeAndAFileRemovedBeforeItsTurn) {
  const std::string first = Write("first", 1000), removed = Write("removed", 1000), pipe = MakeFifo("pipe");
  // No look-ahead: nothing is read before the path before it was taken.
  ParallelDigestProvider provider(ParallelDigest::Limits{2, 1, 1, 32 * 1024});
  provider.Expect({first, pipe, removed});
  const std::string firstDigest = DigestOf(first);
  EXPECT_EQ(DigestThrough(provider, first), firstDigest);
  fs::remove(removed);
  EXPECT_EQ(DigestThrough(provider, pipe), "cannot open");
  EXPECT_EQ(DigestThrough(provider, removed), "cannot open");
}

TEST_F(ParallelDigestTest, ProviderGivesTheContentReadAheadOfAFileRemovedLater) {
  // Read ahead before the file vanished: the digest of what it held then.
  const std::string kept = Write("kept", 1000, 1), removed = Write("removed", 2000, 2);
  const std::string removedDigest = DigestOf(removed);
  ParallelDigestProvider provider;
  provider.Expect({kept, removed});
  AwaitDigested(provider, 3000);
  fs::remove(removed);
  EXPECT_EQ(DigestThrough(provider, kept), DigestOf(kept));
  EXPECT_EQ(DigestThrough(provider, removed), removedDigest);
}

// --- The document ----------------------------------------------------------------

class ProviderDocumentTest : public ParallelDigestTest {
 protected:
  DigestDocument::Options FixedClockOptions() {
    return testing::FixedOptions(PathRules::Posix, [] { return testing::FixedMoment(0, 0, 0); });
  }

  testing::ScriptedFrontEnd front_;
};

TEST_F(ProviderDocumentTest, FolderListThroughTheProviderEqualsTheListMadeOneByOne) {
  std::mt19937 generator(5);
  std::uniform_int_distribution<std::size_t> size(0, 200000);
  std::uint64_t totalBytes = 0;
  for (int i = 0; i < 300; ++i) {
    const std::size_t bytes = i % 10 == 0 ? 0 : size(generator);
    totalBytes += bytes;
    Write("tree/d" + std::to_string(i % 7) + "/sub" + std::to_string(i % 3) + "/f" + std::to_string(i), bytes, i);
  }
  MakeFifo("tree/d1/pipe");
  const std::string folder = root_ + "/tree";

  DigestDocument oneByOne(front_, FixedClockOptions());
  oneByOne.ProcessFile(folder, "", false);

  for (const LimitsCase& row : kLimitsCases) {
    SCOPED_TRACE(row.name);
    ParallelDigestProvider provider(row.limits);
    DigestDocument ahead(front_, FixedClockOptions());
    ahead.SetDigestProvider(&provider);
    ahead.ProcessFile(folder, "", false);

    ASSERT_EQ(ahead.Count(), oneByOne.Count());
    for (int i = 0; i < ahead.Count(); ++i) {
      EXPECT_EQ(ahead.Line(i), oneByOne.Line(i));
      EXPECT_EQ(ahead.Selected(i), oneByOne.Selected(i));
    }
    EXPECT_EQ(ahead.StatusText(), oneByOne.StatusText());
    EXPECT_EQ(ahead.Report().errorLines, 1u);

    // Every file was announced and read ahead exactly once.
    const DigestProgress progress = provider.Progress();
    EXPECT_EQ(progress.filesDone, 301u);
    EXPECT_EQ(progress.filesQueued, 0u);
    EXPECT_EQ(progress.bytesRead, totalBytes);
    EXPECT_EQ(provider.BytesDigested(), totalBytes);
  }
}

TEST_F(ProviderDocumentTest, ListReCheckThroughTheProviderEqualsTheReCheckOneByOne) {
  // Files, a folder and a link to one, a pipe, paths that are not in their
  // long form, and enough missing files that the list is announced in parts.
  Write("data/a", 100, 1);
  Write("data/b", 70000, 2);
  Write("tree/x", 10, 3);
  Write("tree/sub/y", 0, 4);
  MakeFifo("data/pipe");
  ASSERT_EQ(::symlink("tree", (root_ + "/treelink").c_str()), 0);
  const std::string digest(32, '0');
  std::string list;
  const auto line = [&](const std::string& path) { list += digest + " : 12/15/26 01:52:44 : " + path + "\n"; };
  for (const char* path : {"data/a", "tree", "data/./b", "data/pipe", "treelink", "data//a", "gone/../data/b"})
    line(path);
  for (int i = 0; i < 9000; ++i) line("gone/f" + std::to_string(i));
  for (const std::string& path : {std::string("data/b"), std::string("tree/sub"), std::string("data/pipe"), root_ + "/data/a"})
    line(path);
  std::ofstream(root_ + "/list.md5", std::ios::binary) << list;

  DigestDocument oneByOne(front_, FixedClockOptions());
  oneByOne.OpenDigestFile(root_ + "/list.md5", false);
  ParallelDigestProvider provider;
  DigestDocument ahead(front_, FixedClockOptions());
  ahead.SetDigestProvider(&provider);
  ahead.OpenDigestFile(root_ + "/list.md5", false);

  ASSERT_EQ(ahead.Count(), oneByOne.Count());
  for (int i = 0; i < ahead.Count(); ++i) {
    EXPECT_EQ(ahead.Line(i), oneByOne.Line(i));
    EXPECT_EQ(ahead.Selected(i), oneByOne.Selected(i));
  }
  EXPECT_EQ(ahead.StatusText(), oneByOne.StatusText());
  EXPECT_EQ(provider.Progress().filesQueued, 0u);

  // What both must give: a folder or a link to one that the list names is a
  // file that cannot be read, and nothing below it is walked; the pipe an error.
  const auto lineOf = [&ahead](const std::string& path) -> std::string {
    const int index = ahead.FindEntry(path);
    return index < 0 ? std::string() : std::string(ahead.Line(index));
  };
  for (const std::string named : {"/tree", "/treelink", "/tree/sub", "/data/pipe"})
    EXPECT_EQ(lineOf(root_ + named).substr(0, 32), std::string(kErrorText)) << named;
  for (const std::string below : {"/tree/x", "/tree/sub/y", "/treelink/x", "/treelink/sub/y"})
    EXPECT_EQ(lineOf(root_ + below), "") << below;
}

}  // namespace
}  // namespace provendex

namespace provendex {
namespace {

TEST_F(ProviderDocumentTest, FrontEndHearsOfBytesWhileOneLargeFileIsDigested) {
  // Half a GiB of zeros (sparse) takes far longer than the provider's wait
  // between notices, so the front end hears of it before the file is done.
  const std::string large = root_ + "/large.bin";
  {
    std::ofstream(large, std::ios::binary).put('x');
  }
  fs::resize_file(large, std::uintmax_t{512} << 20);
  ParallelDigestProvider provider;
  DigestDocument doc(front_, FixedClockOptions());
  doc.SetDigestProvider(&provider);
  doc.ProcessFile(root_, "", false);

  ASSERT_EQ(doc.Count(), 1);
  ASSERT_GE(front_.progressSeen.size(), 2u);
  const WorkProgress& during = front_.progressSeen.front();
  EXPECT_EQ(during.filesDone, 0u) << "a notice came while the file was still being read";
  EXPECT_EQ(front_.progressSeen.back().filesDone, 1u);
  EXPECT_EQ(front_.progressSeen.back().bytesDone, std::uint64_t{512} << 20);
}

}  // namespace
}  // namespace provendex
