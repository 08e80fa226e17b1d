// Comparing two digest lists of 1,000,000 lines each, reading included:
// a collection recorded twice, with 1 % of the files changed, 1 % moved,
// 1 % removed and 1 % added between the two. The comparison is linear in
// the lines of both lists; the whole must stay well under 3 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "provendex/list_diff.h"
#include "silent_front_end.h"

namespace {

namespace fs = std::filesystem;

// Writes an old and a new list into a temporary folder, then times loading both and comparing
// them, and separately loading the old one alone. ListPair creates the files in its constructor
// and removes them in its destructor. Each benchmark keeps its own pair in a static local, so
// writing them falls outside the timed loop. The seeds passed to WriteLine decide which digests
// match across the two lists.
constexpr int kLines = 1'000'000;

void WriteLine(std::ofstream& out, unsigned long long digestSeed, const char* folder, int number) {
  char line[160];
  // The multiplier is odd, so different seeds give different products modulo 2^64, and so
  // different digests.
  const unsigned long long mixed = 0x9E3779B97F4A7C15ull * (digestSeed + 1);
  // Number 1234 becomes folder-0001/IMG_0001234.jpg.
  const int length = std::snprintf(line, sizeof line,
                                   "%016llx%016llx : 12/15/26 01:52:44 : photos/%s/folder-%04d/IMG_%07d.jpg\r\n",
                                   mixed, ~mixed, folder, number / 1000, number);
  out.write(line, length);
}

class ListPair {
 public:
  ListPair() {
    char pattern[] = "/tmp/pdx-diff-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::ofstream before(OldList(), std::ios::binary);
    std::ofstream after(NewList(), std::ios::binary);
    for (int i = 0; i < kLines; ++i) {
      WriteLine(before, static_cast<unsigned>(i), "2026", i);
      // Seeds from i + 1,000,000 and i + 2,000,000 lie above those of the old list, so changed and
      // added lines carry digests it lacks; a moved line keeps its seed and changes only its
      // folder.
      switch (i % 100) {
        case 0: WriteLine(after, static_cast<unsigned>(i) + kLines, "2026", i); break;  // changed
        case 1: WriteLine(after, static_cast<unsigned>(i), "moved", i); break;          // moved
        case 2: break;                                                                  // removed
        default: WriteLine(after, static_cast<unsigned>(i), "2026", i); break;
      }
      // Remainder 3 has also taken the default branch, so this line is extra: 10,000 added offset
      // 10,000 removed, leaving 1,000,000 lines.
      if (i % 100 == 3) WriteLine(after, static_cast<unsigned>(i) + 2 * kLines, "added", i);  // added
    }
  }
  ~ListPair() { fs::remove_all(folder_); }
  std::string OldList() const { return folder_ + "/old.md5"; }
  std::string NewList() const { return folder_ + "/new.md5"; }

 private:
  std::string folder_;
};

void BM_DiffTwoMillionLineLists(benchmark::State& state) {
  static const ListPair lists;
  provendex::bench::SilentFrontEnd front;
  for (auto _ : state) {
    std::vector<provendex::ListedFile> before;
    std::vector<provendex::ListedFile> after;
    provendex::LoadListedFiles(front, lists.OldList(), before);
    provendex::LoadListedFiles(front, lists.NewList(), after);
    const provendex::ListDifference difference = provendex::CompareLists(before, after);
    // One remainder in 100 gives 10,000 changed and 10,000 moved entries.
    if (difference.changed.size() != kLines / 100 || difference.moved.size() != kLines / 100) {
      state.SkipWithError("wrong difference");
    }
    benchmark::DoNotOptimize(difference);
  }
  state.counters["lines"] = 2.0 * kLines;
}
BENCHMARK(BM_DiffTwoMillionLineLists)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reading alone, for one list: the larger part of the whole.
void BM_LoadOneMillionLineList(benchmark::State& state) {
  static const ListPair lists;
  provendex::bench::SilentFrontEnd front;
  for (auto _ : state) {
    std::vector<provendex::ListedFile> entries;
    provendex::LoadListedFiles(front, lists.OldList(), entries);
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_LoadOneMillionLineList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
