// Recognising, taking apart and writing GNU and BSD list lines, for names of
// 40 and 4,000 bytes: each costs O(n) in the line's length, so the bytes per
// second stay the same at both lengths.
#include <benchmark/benchmark.h>

#include <string>

#include "provendex/list_layout.h"

namespace {

using namespace provendex;

const std::string kDigest = "b1946ac92492d2347c6235b4d2611184";

// A name of that many bytes with a backslash every 64, so the escaped form
// is the one written and read.
std::string NameOf(int length) {
  std::string name(static_cast<std::size_t>(length), 'x');
  for (std::size_t i = 63; i < name.size(); i += 64) name[i] = '\\';
  return name;
}

void BM_ClassifyGnuLine(benchmark::State& state) {
  const std::string line = *FormatGnuLine(kDigest, NameOf(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(ClassifyLine(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_ParseGnuLine(benchmark::State& state) {
  const std::string line = *FormatGnuLine(kDigest, NameOf(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(ParseGnuLine(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_ParseBsdLine(benchmark::State& state) {
  const std::string line = *FormatBsdLine(kDigest, NameOf(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(ParseBsdLine(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_FormatGnuLine(benchmark::State& state) {
  const std::string name = NameOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FormatGnuLine(kDigest, name));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * name.size()));
}

BENCHMARK(BM_ClassifyGnuLine)->Arg(40)->Arg(4000);
BENCHMARK(BM_ParseGnuLine)->Arg(40)->Arg(4000);
BENCHMARK(BM_ParseBsdLine)->Arg(40)->Arg(4000);
BENCHMARK(BM_FormatGnuLine)->Arg(40)->Arg(4000);

}  // namespace
