// Throughput of the multi-lane MD5 kernels (bytes per second over all lanes)
// next to the single-stream transform, and of the parallel engine on folders
// of many small files already in the page cache.
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "provendex/internal/md5_internal.h"
#include "provendex/internal/md5_lanes.h"
#include "provendex/md5.h"
#include "provendex/parallel_digest.h"

namespace {

namespace md5 = provendex::md5_detail;
namespace fs = std::filesystem;

constexpr std::size_t kBytesPerLane = 64 * 1024;  // stays in the second-level cache

std::vector<unsigned char> RandomBuffer(std::size_t size, unsigned seed) {
  std::vector<unsigned char> buffer(size);
  std::mt19937 generator(seed);
  for (auto& byte : buffer) byte = static_cast<unsigned char>(generator());
  return buffer;
}

// One pass of `transform` hashing `lanes` streams side by side: the full
// kernel, or its narrow pass over the first kernel.narrowLanes lanes only,
// which the engine takes at the ends of large files. Bytes per second over
// those lanes.
void BM_LanePass(benchmark::State& state, md5::LaneKernel kernel, bool narrow) {
  const md5::LaneTransform transform = narrow ? kernel.narrowTransform : kernel.transform;
  const std::size_t lanes = narrow ? kernel.narrowLanes : kernel.lanes;
  // Every lane of the kernel points at data: a narrow pass reads only its own.
  const std::vector<unsigned char> buffer = RandomBuffer(kernel.lanes * kBytesPerLane, 7);
  const unsigned char* data[md5::kMaxLanes];
  for (std::size_t lane = 0; lane < kernel.lanes; ++lane) data[lane] = buffer.data() + lane * kBytesPerLane;
  md5::LaneStates states{};
  for (std::size_t lane = 0; lane < kernel.lanes; ++lane) md5::InitLane(states, lane);
  for (auto _ : state) {
    transform(states, data, kBytesPerLane / provendex::kMd5BlockSize);
    benchmark::DoNotOptimize(states);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lanes * kBytesPerLane));
  state.SetLabel(std::string(kernel.name) + (narrow ? ", " + std::to_string(lanes) + " lanes" : ""));
}

void BM_SingleStream(benchmark::State& state) {
  const std::vector<unsigned char> buffer = RandomBuffer(kBytesPerLane, 7);
  provendex::MD5_CTX context;
  provendex::MD5Init(&context);
  for (auto _ : state) {
    provendex::MD5Update(&context, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(context);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_SingleStream);

// `count` files of `size` random bytes, made once per shape and kept.
std::vector<std::string> FolderOfFiles(int count, std::size_t size) {
  const fs::path folder =
      fs::temp_directory_path() / ("pdx-bench-lanes-" + std::to_string(count) + "x" + std::to_string(size));
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(folder.string() + "/f" + std::to_string(i));
  if (fs::exists(folder / "done")) return paths;
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<unsigned char> content = RandomBuffer(size, 11);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The first bytes differ, so no two files have the same digest.
    if (size >= sizeof i) std::memcpy(content.data(), &i, sizeof i);
    std::ofstream(paths[i], std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                     static_cast<std::streamsize>(size));
  }
  fs::create_directory(folder / "done");
  return paths;
}

// The whole engine on files already in the page cache: open, read, hash in
// lanes on every core, results taken in order.
void BM_EngineOnSmallFiles(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(1));
  const std::vector<std::string> paths = FolderOfFiles(static_cast<int>(state.range(0)), size);
  provendex::ParallelDigest engine;
  for (auto _ : state) {
    engine.Push(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) benchmark::DoNotOptimize(engine.TakeFront());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paths.size() * size));
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(paths.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(engine.KernelName());
}
BENCHMARK(BM_EngineOnSmallFiles)->Args({5000, 0})->Args({5000, 4096})->Args({2000, 65536})->UseRealTime();

// Registers one benchmark per kernel this processor runs, and one for its
// narrow pass where it has one.
const bool kRegistered = [] {
  for (const md5::LaneKernel& kernel : md5::UsableLaneKernels()) {
    benchmark::RegisterBenchmark((std::string("BM_LaneKernel/") + kernel.name).c_str(), BM_LanePass, kernel, false);
    if (kernel.narrowLanes != 0) {
      benchmark::RegisterBenchmark((std::string("BM_NarrowPass/") + kernel.name).c_str(), BM_LanePass, kernel, true);
    }
  }
  return true;
}();

}  // namespace
