// The MD5 compression function over several independent streams at once, one
// 32-bit lane per stream. Internal to the digest engine: the parallel engine
// hashes many files side by side through the kernel chosen once for this
// machine; a stream's last partial block and padding are finished by MD5Final
// on a context resumed from the lane (MD5Resume).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace provendex::md5_detail {

// The widest kernel: two groups of sixteen 32-bit lanes in 512-bit registers.
inline constexpr std::size_t kMaxLanes = 32;

// The chaining words A, B, C, D of up to kMaxLanes streams, one array per
// word so that a vector load takes one word of every lane.
struct LaneStates {
  alignas(64) std::uint32_t a[kMaxLanes];
  alignas(64) std::uint32_t b[kMaxLanes];
  alignas(64) std::uint32_t c[kMaxLanes];
  alignas(64) std::uint32_t d[kMaxLanes];
};

// Sets lane `lane` to the initial chaining value of MD5.
void InitLane(LaneStates& states, std::size_t lane);
// Copies the four chaining words of one lane out of or into `words`.
void GetLane(const LaneStates& states, std::size_t lane, std::uint32_t words[4]);
void SetLane(LaneStates& states, std::size_t lane, const std::uint32_t words[4]);

// Applies the compression function to `blocks` consecutive 64-byte blocks in
// every lane of the kernel: lane i reads data[i], data[i] + 64, ... Every lane
// takes part; a lane with nothing to hash must still point at `blocks` blocks
// of readable memory, and its chaining words come out meaningless.
using LaneTransform = void (*)(LaneStates& states, const unsigned char* const data[],
                               std::size_t blocks);

struct LaneKernel {
  const char* name;
  std::size_t lanes;  // streams hashed by one call, at most kMaxLanes
  // With fewer streams than this to hash, one stream at a time through the
  // single-stream transform is faster than a pass of this kernel.
  std::size_t minStreams;
  LaneTransform transform;
  // A pass over the first `narrowLanes` lanes only, cheaper than a pass of
  // `transform`, for when no more streams than that are left to hash (the
  // ends of large files); none when `narrowLanes` is 0. Every one of those
  // lanes takes part, as in `transform`.
  std::size_t narrowLanes = 0;
  LaneTransform narrowTransform = nullptr;
};

// Standard C++: four lanes as four interleaved scalar chains.
LaneKernel PortableLaneKernel();

// Every kernel this build has and this processor can run, the portable one
// first. A build with PROVENDEX_PORTABLE_ONLY has the portable one alone.
std::vector<LaneKernel> UsableLaneKernels();

// The kernel for this machine, chosen on first use and fixed afterwards: the
// widest the processor runs, or the portable one when the environment sets
// PROVENDEX_PORTABLE_MD5=1. The single-stream transform is standard C++ on
// every machine; the switch chooses among lane kernels only.
const LaneKernel& SelectedLaneKernel();

}  // namespace provendex::md5_detail
