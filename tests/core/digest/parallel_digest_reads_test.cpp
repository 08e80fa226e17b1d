// How a lane worker reads: whatever the read size, every digest is the
// single-stream one; a file that shrinks or grows while it is read gives the
// digest of exactly the bytes it read, a prefix of what the file held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "provendex/file_digest.h"
#include "provendex/internal/lane_worker_run.h"
#include "provendex/internal/md5_lanes.h"
#include "provendex/md5.h"
#include "provendex/parallel_digest.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

std::string DigestOfBytes(const std::string& bytes, std::size_t length) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const unsigned char*>(bytes.data()), length);
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  return DigestText(digest);
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 generator(seed);
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

class ParallelDigestReadsTest : public testing::TemporaryFolderTest {};

TEST_F(ParallelDigestReadsTest, EveryReadSizeGivesTheSingleStreamDigest) {
  // Lengths on both sides of each read size tried, among small files, so
  // that a lane's file ends just before, at and just after a refill.
  std::vector<std::string> paths, contents;
  const std::size_t lengths[] = {0,     63,    64,    4095,  4096,   4097,   4161,   16383,  16384, 16385,
                                 32768, 65535, 65536, 65537, 100000, 300000, 1 << 20, (1 << 20) + 1};
  unsigned seed = 1;
  for (const std::size_t length : lengths) {
    contents.push_back(RandomBytes(length, seed));
    paths.push_back(Write(std::to_string(seed++), contents.back()));
    contents.push_back(RandomBytes(seed % 200, seed));
    paths.push_back(Write(std::to_string(seed++), contents.back()));
  }
  const std::size_t readSizes[] = {ParallelDigest::Limits{}.chunkSize, 4096 + 1, 16 * 1024, 64 * 1024, 1 << 20};
  for (const std::size_t readSize : readSizes) {
    SCOPED_TRACE("reads of " + std::to_string(readSize) + " bytes");
    const std::vector<FileDigestResult> results =
        parallel_detail::DigestOnOneWorker(md5_detail::SelectedLaneKernel(), paths, readSize);
    ASSERT_EQ(results.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(results[i].Text(), DigestOfBytes(contents[i], contents[i].size())) << paths[i];
      EXPECT_EQ(results[i].bytes, contents[i].size()) << paths[i];
    }
  }
}

// A file cut to its first `sizeAfter` bytes, or with bytes appended up to
// `sizeAfter`, once the one worker, reading 128 bytes at a time, has read a
// quarter of it.
struct ChangeCase {
  const char* name;
  std::size_t sizeBefore;
  std::size_t sizeAfter;
};

TEST_F(ParallelDigestReadsTest, FileThatShrinksOrGrowsWhileReadGivesThePrefixItRead) {
  const ChangeCase cases[] = {
      {"shrinks", 8 << 20, 4 << 20},
      {"grows", 4 << 20, 8 << 20},
      {"emptied", 8 << 20, 0},
  };
  for (const ChangeCase& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string whole = RandomBytes(std::max(row.sizeBefore, row.sizeAfter), 7);
    const std::string path = Write(row.name, whole.substr(0, row.sizeBefore));
    ParallelDigest engine({1, 4096, std::uint64_t{256} << 20, 128});
    engine.Push(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.BytesRead() < row.sizeBefore / 4 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (row.sizeAfter < row.sizeBefore) {
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(row.sizeAfter)), 0);
    } else {
      std::ofstream(path, std::ios::binary | std::ios::app) << whole.substr(row.sizeBefore);
    }

    const FileDigestResult result = engine.TakeFront();
    ASSERT_TRUE(result.opened);
    // Read up to where the file ended when the reading met its end: at
    // least the smaller size, at most the larger.
    EXPECT_GE(result.bytes, std::min(row.sizeBefore, row.sizeAfter));
    EXPECT_LE(result.bytes, std::max(row.sizeBefore, row.sizeAfter));
    EXPECT_EQ(result.Text(), DigestOfBytes(whole, result.bytes)) << result.bytes << " bytes";
  }
}

}  // namespace
}  // namespace provendex
