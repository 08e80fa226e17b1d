// Files that open but cannot be read whole: a read error part-way, a file
// that never ends, and running out of descriptors. Neither FileDigest nor the
// parallel engine may give the digest of the part read; descriptors running
// short in a worker is no fact about a file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "provendex/file_digest.h"
#include "provendex/internal/private_descriptors.h"
#include "provendex/parallel_digest.h"
#include "sanitizer_build.h"
#include "temporary_folder_test.h"

namespace provendex::testing {
namespace {

struct Outcome {
  bool opened = false;
  int errorNumber = 0;
};

Outcome Alone(const std::string& path) {
  std::string text = "untouched";
  Outcome outcome;
  outcome.opened = FileDigest(path, text, outcome.errorNumber);
  if (!outcome.opened) {
    EXPECT_EQ(text, "untouched") << path;
  }
  return outcome;
}

Outcome OnTheEngine(const std::string& path) {
  ParallelDigest::Limits limits;
  limits.workers = 1;
  ParallelDigest engine(limits);
  engine.Push(path);
  const FileDigestResult result = engine.TakeFront();
  if (!result.opened) {
    EXPECT_EQ(result.Text(), "") << path;
  }
  return {result.opened, result.errorNumber};
}

class UnreadableReadTest : public TemporaryFolderTest {};

// Real files of the system that open as regular files and then fail: the
// memory of the process itself (its first page is never mapped: EIO) and
// the page map, which reports size 0 and runs to hundreds of GiB.
TEST_F(UnreadableReadTest, AFileThatFailsOrNeverEndsHasNoDigest) {
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(At("folder"));
  struct Case {
    std::string path;
    int errorNumber;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"/proc/self/mem", EIO, "Input/output error"},
      {"/proc/self/pagemap", kFileNeverEnds, "it went on far past the size it had when opened"},
      {At("folder"), EISDIR, "is a folder"},
      {At("pipe"), ENODEV, "not a regular file"},
      {At("missing"), ENOENT, "No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const auto& digest : {&Alone, &OnTheEngine}) {
      const Outcome outcome = digest(c.path);
      EXPECT_FALSE(outcome.opened) << c.path;
      EXPECT_EQ(outcome.errorNumber, c.errorNumber) << c.path;
    }
    EXPECT_EQ(DigestErrorText(c.errorNumber), c.reason);
  }
}

TEST_F(UnreadableReadTest, APseudoFileThatEndsIsDigestedAsTheToolsDigestIt) {
  // Size 0 when opened, a few hundred bytes when read: well inside the bound.
  const Outcome alone = Alone("/proc/self/cmdline");
  const Outcome engine = OnTheEngine("/proc/self/cmdline");
  EXPECT_TRUE(alone.opened);
  EXPECT_TRUE(engine.opened);
  EXPECT_EQ(alone.errorNumber, 0);
}

// Sets the soft limit of descriptors for one scope.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t most) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = most;
    set_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit before_{};
  bool set_ = false;
};

// The lowest limit under which a worker can open `files` files of its own:
// its table holds the standard streams only, or, where workers share the
// program's table, everything the program has open.
rlim_t LimitLeavingRoomFor(int files) {
  int highest = 2;
  if (!kPrivateDescriptorTables) {
    for (int fd = 3; fd < 4096; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    }
  }
  return static_cast<rlim_t>(highest + 1 + files);
}

TEST_F(UnreadableReadTest, AWorkerShortOfDescriptorsReadsFewerFilesAtOnceAndMissesNone) {
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    paths.push_back(Write(std::to_string(i) + ".f", std::string(static_cast<std::size_t>(i) * 37, 'x')));
    std::string text;
    ASSERT_TRUE(FileDigest(paths.back(), text));
    expected.push_back(text);
  }
  ParallelDigest::Limits limits;
  limits.workers = 2;
  ParallelDigest engine(limits);
  std::vector<FileDigestResult> results;
  {
    // Room for three files per worker, far fewer than its lanes.
    const DescriptorLimit limit(LimitLeavingRoomFor(3));
    ASSERT_TRUE(limit.Set());
    engine.Push(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) results.push_back(engine.TakeFront());
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_TRUE(results[i].opened) << paths[i] << ": " << DigestErrorText(results[i].errorNumber);
    EXPECT_EQ(results[i].Text(), expected[i]) << paths[i];
  }
}

TEST_F(UnreadableReadTest, NoDescriptorAtAllIsToldAsSuchNotAsAFileThatCannotBeRead) {
  SKIP_WHERE_SANITIZERS_NEED_DESCRIPTORS();
  const std::string path = Write("a", "abc");
  ParallelDigest::Limits limits;
  limits.workers = 1;
  ParallelDigest engine(limits);
  const DescriptorLimit limit(LimitLeavingRoomFor(0));
  ASSERT_TRUE(limit.Set());
  engine.Push(path);
  const FileDigestResult result = engine.TakeFront();
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.errorNumber, EMFILE);
  EXPECT_TRUE(IsShortOfResources(result.errorNumber));
}

}  // namespace
}  // namespace provendex::testing
