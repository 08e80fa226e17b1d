// Throughput of MD5Update on large buffers: one stream, no file system.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "provendex/internal/md5_internal.h"
#include "provendex/md5.h"

namespace {

// Times MD5 over random bytes held in memory, once through the buffering MD5Update and once by
// calling MD5Transform directly for each block. Both carry their hash state from one iteration to
// the next, so the setup stays outside the timed loop, as does MD5Final, which runs once at the
// end.
void BM_Md5Update(benchmark::State& state) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
  std::mt19937 generator(5);
  for (auto& byte : buffer) byte = static_cast<unsigned char>(generator());

  provendex::MD5_CTX context;
  provendex::MD5Init(&context);
  for (auto _ : state) {
    provendex::MD5Update(&context, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(context);
  }
  unsigned char digest[provendex::kMd5DigestSize];
  provendex::MD5Final(digest, &context);
  benchmark::DoNotOptimize(digest);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5Update)->Arg(64 << 10)->Arg(1 << 20);

// The plain transform, one block per call, as MD5Transform is used by the
// reference loop.
void BM_Md5TransformPerBlock(benchmark::State& state) {
  std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
  std::mt19937 generator(6);
  for (auto& byte : buffer) byte = static_cast<unsigned char>(generator());

  // The standard MD5 starting values, set by hand because no context is used here.
  std::uint32_t chaining[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (auto _ : state) {
    // 64 KiB makes 1,024 calls per iteration. The buffer size must be a multiple of the block
    // size, or the last call would read past its end.
    for (std::size_t offset = 0; offset < buffer.size(); offset += provendex::kMd5BlockSize)
      provendex::MD5Transform(chaining, buffer.data() + offset);
    benchmark::DoNotOptimize(chaining);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5TransformPerBlock)->Arg(64 << 10);

}  // namespace
