// Every multi-lane MD5 kernel, put through the engine's own lane worker,
// against the single-stream MD5: files of many lengths that start and finish
// at different times in the lanes, with reads that leave partial blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "provendex/file_digest.h"
#include "provendex/internal/lane_worker_run.h"
#include "provendex/internal/md5_lanes.h"
#include "provendex/md5.h"

namespace provendex {
namespace md5_detail {
// Names the kernel in test output.
void PrintTo(const LaneKernel& kernel, std::ostream* out) { *out << kernel.name; }
}  // namespace md5_detail
namespace {

namespace fs = std::filesystem;
using md5_detail::LaneKernel;

std::string SingleStreamDigest(const std::string& message) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  return DigestText(digest);
}

// The padding boundaries, lengths around them and random lengths up to a few
// MiB, shuffled so that short and long files share the lanes; each written to
// a file of its own, with its digest computed from the bytes in memory.
class LaneFiles {
 public:
  LaneFiles() {
    char pattern[] = "/tmp/pdx-lanes-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::mt19937 generator(20261215);
    std::vector<std::size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1023, 1024, 1025};
    std::uniform_int_distribution<std::size_t> small(0, 4096), large(64 * 1024, 3 * 1024 * 1024);
    for (int i = 0; i < 60; ++i) lengths.push_back(small(generator));
    for (int i = 0; i < 4; ++i) lengths.push_back(large(generator));
    std::shuffle(lengths.begin(), lengths.end(), generator);
    for (const std::size_t length : lengths) {
      std::string bytes(length, '\0');
      for (char& byte : bytes) byte = static_cast<char>(generator());
      const std::string path = root_ + "/" + std::to_string(paths.size());
      std::ofstream(path, std::ios::binary) << bytes;
      paths.push_back(path);
      digests.push_back(SingleStreamDigest(bytes));
    }
    // A name that cannot be opened leaves its lane free for the next file.
    const auto middle = static_cast<std::ptrdiff_t>(paths.size() / 2);
    paths.insert(paths.begin() + middle, root_ + "/missing");
    digests.insert(digests.begin() + middle, "");
  }
  ~LaneFiles() { fs::remove_all(root_); }

  std::vector<std::string> paths;
  std::vector<std::string> digests;  // empty: the file cannot be opened

 private:
  std::string root_;
};

class LaneKernelTest : public ::testing::TestWithParam<LaneKernel> {};

TEST_P(LaneKernelTest, EveryFileGivesTheSingleStreamDigest) {
  static const LaneFiles files;
  // Lane buffers of two blocks (every pass hashes one block, every read
  // leaves a partial one), of an odd size, and of the engine's usual size.
  for (const std::size_t chunkSize : {std::size_t{128}, std::size_t{7 * 64 + 13}, std::size_t{64 * 1024}}) {
    SCOPED_TRACE("lane buffers of " + std::to_string(chunkSize) + " bytes");
    const std::vector<FileDigestResult> results =
        parallel_detail::DigestOnOneWorker(GetParam(), files.paths, chunkSize);
    ASSERT_EQ(results.size(), files.paths.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      SCOPED_TRACE(files.paths[i]);
      EXPECT_EQ(results[i].opened, !files.digests[i].empty());
      EXPECT_EQ(results[i].Text(), files.digests[i]);
      if (results[i].opened) {
        EXPECT_EQ(results[i].bytes, fs::file_size(files.paths[i]));
      }
    }
  }
}

TEST_P(LaneKernelTest, FilesEndingOneAfterAnotherGiveTheSingleStreamDigest) {
  // One file more than the kernel has lanes, each longer than the one before
  // by a few blocks and an odd byte: the files end one at a time, so the
  // worker hashes them with every lane busy, then fewer and fewer (the
  // narrow pass, two streams together, one alone), and a lane freed takes
  // the file that waited.
  const LaneKernel kernel = GetParam();
  char pattern[] = "/tmp/pdx-lanes-ends-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  std::mt19937 generator(7);
  std::vector<std::string> paths, digests;
  for (std::size_t i = 0; i <= kernel.lanes; ++i) {
    std::string bytes(20000 + i * 1000 + i, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    paths.push_back(root + "/" + std::to_string(i));
    std::ofstream(paths.back(), std::ios::binary) << bytes;
    digests.push_back(SingleStreamDigest(bytes));
  }
  for (const std::size_t chunkSize : {std::size_t{128}, std::size_t{1000}}) {
    SCOPED_TRACE("lane buffers of " + std::to_string(chunkSize) + " bytes");
    const std::vector<FileDigestResult> results = parallel_detail::DigestOnOneWorker(kernel, paths, chunkSize);
    ASSERT_EQ(results.size(), paths.size());
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].Text(), digests[i]) << paths[i];
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(UsableKernels, LaneKernelTest, ::testing::ValuesIn(md5_detail::UsableLaneKernels()),
                         [](const ::testing::TestParamInfo<LaneKernel>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(LaneKernelChoice, WidestKernelUnlessThePortableOneIsForced) {
  const char* forced = std::getenv("PROVENDEX_PORTABLE_MD5");
  const std::vector<LaneKernel> usable = md5_detail::UsableLaneKernels();
  const LaneKernel& chosen = md5_detail::SelectedLaneKernel();
  if (forced != nullptr && std::strcmp(forced, "1") == 0) {
    EXPECT_STREQ(chosen.name, usable.front().name);
  } else {
    EXPECT_STREQ(chosen.name, usable.back().name);
  }
  EXPECT_STREQ(usable.front().name, md5_detail::PortableLaneKernel().name);
}

#ifdef PROVENDEX_PORTABLE_ONLY
// A build that leaves the x86 kernels out has the portable kernel alone,
// whatever the processor, and the engine uses it.
TEST(LaneKernelChoice, PortableOnlyBuildHasThePortableKernelAlone) {
  const std::vector<LaneKernel> usable = md5_detail::UsableLaneKernels();
  ASSERT_EQ(usable.size(), 1u);
  EXPECT_STREQ(usable.front().name, md5_detail::PortableLaneKernel().name);
  EXPECT_STREQ(md5_detail::SelectedLaneKernel().name, md5_detail::PortableLaneKernel().name);
}
#endif

}  // namespace
}  // namespace provendex
