// Every multi-lane MD5 kernel against the single-stream MD5, with streams of
// many lengths that start and finish at different times in the lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "provendex/file_digest.h"
#include "provendex/internal/md5_internal.h"
#include "provendex/internal/md5_lanes.h"
#include "provendex/md5.h"

namespace provendex {
namespace md5_detail {
// Names the kernel in test output.
void PrintTo(const LaneKernel& kernel, std::ostream* out) { *out << kernel.name; }
}  // namespace md5_detail
namespace {

using md5_detail::LaneKernel;
using md5_detail::LaneStates;

std::string SingleStreamDigest(const std::vector<unsigned char>& message) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, message.data(), message.size());
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  return DigestText(digest);
}

// Finishes a stream whose first `hashed` bytes went through a lane: the last
// partial block and the padding go through MD5Update and MD5Final.
std::string FinishLane(const LaneStates& states, std::size_t lane,
                       const std::vector<unsigned char>& message, std::size_t hashed) {
  std::uint32_t words[4];
  md5_detail::GetLane(states, lane, words);
  MD5_CTX context;
  MD5Resume(&context, words, hashed);
  MD5Update(&context, message.data() + hashed, message.size() - hashed);
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  return DigestText(digest);
}

// Runs `messages` through `kernel` as the engine does: a lane that finishes
// takes the next message at once, each pass hashes as many whole blocks as
// every busy lane has (at most `maxBlocksPerPass`), idle lanes point at a
// busy lane's data. Returns the digests in the order of `messages`.
std::vector<std::string> DigestThroughLanes(const LaneKernel& kernel,
                                            const std::vector<std::vector<unsigned char>>& messages,
                                            std::size_t maxBlocksPerPass) {
  std::vector<std::string> digests(messages.size());
  constexpr std::size_t kIdle = SIZE_MAX;
  std::vector<std::size_t> current(kernel.lanes, kIdle);  // message in each lane
  std::vector<std::size_t> hashed(kernel.lanes, 0);
  LaneStates states{};
  std::size_t next = 0;

  for (;;) {
    for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
      while (current[lane] == kIdle && next < messages.size()) {
        const std::size_t m = next++;
        md5_detail::InitLane(states, lane);
        if (messages[m].size() < kMd5BlockSize) {
          digests[m] = FinishLane(states, lane, messages[m], 0);  // never enters the kernel
          continue;
        }
        current[lane] = m;
        hashed[lane] = 0;
      }
    }
    std::size_t blocks = maxBlocksPerPass;
    const unsigned char* anyBusy = nullptr;
    for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
      if (current[lane] == kIdle) continue;
      const std::vector<unsigned char>& message = messages[current[lane]];
      blocks = std::min(blocks, (message.size() - hashed[lane]) / kMd5BlockSize);
      anyBusy = message.data() + hashed[lane];
    }
    if (anyBusy == nullptr) break;

    const unsigned char* data[md5_detail::kMaxLanes];
    for (std::size_t lane = 0; lane < kernel.lanes; ++lane)
      data[lane] = current[lane] == kIdle ? anyBusy : messages[current[lane]].data() + hashed[lane];
    kernel.transform(states, data, blocks);

    for (std::size_t lane = 0; lane < kernel.lanes; ++lane) {
      if (current[lane] == kIdle) continue;
      hashed[lane] += blocks * kMd5BlockSize;
      const std::vector<unsigned char>& message = messages[current[lane]];
      if (message.size() - hashed[lane] < kMd5BlockSize) {
        digests[current[lane]] = FinishLane(states, lane, message, hashed[lane]);
        current[lane] = kIdle;
      }
    }
  }
  return digests;
}

std::vector<unsigned char> RandomBytes(std::size_t length, std::mt19937& generator) {
  std::vector<unsigned char> bytes(length);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
  return bytes;
}

// The padding boundaries, lengths around them, and random lengths up to a
// few MiB, shuffled so that short and long streams share the lanes.
std::vector<std::vector<unsigned char>> TestMessages() {
  std::mt19937 generator(20261215);
  std::vector<std::size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1023, 1024, 1025};
  std::uniform_int_distribution<std::size_t> small(0, 4096), large(64 * 1024, 3 * 1024 * 1024);
  for (int i = 0; i < 60; ++i) lengths.push_back(small(generator));
  for (int i = 0; i < 4; ++i) lengths.push_back(large(generator));
  std::shuffle(lengths.begin(), lengths.end(), generator);
  std::vector<std::vector<unsigned char>> messages;
  for (const std::size_t length : lengths) messages.push_back(RandomBytes(length, generator));
  return messages;
}

class LaneKernelTest : public ::testing::TestWithParam<LaneKernel> {};

TEST_P(LaneKernelTest, EveryStreamGivesTheSingleStreamDigest) {
  const std::vector<std::vector<unsigned char>> messages = TestMessages();
  std::vector<std::string> expected;
  for (const auto& message : messages) expected.push_back(SingleStreamDigest(message));

  // One block per pass, and as many as the busy lanes allow.
  for (const std::size_t maxBlocks : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
    const std::vector<std::string> digests = DigestThroughLanes(GetParam(), messages, maxBlocks);
    for (std::size_t m = 0; m < messages.size(); ++m)
      EXPECT_EQ(digests[m], expected[m]) << "length " << messages[m].size() << ", at most " << maxBlocks
                                         << " blocks per pass";
  }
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
