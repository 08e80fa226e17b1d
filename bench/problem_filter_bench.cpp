// Showing only the problem lines of a list of 1,000,000 lines: 0.5% with the
// error text and 1% new in the last check, 15,000 shown. (The list file marks
// 1% changed too, but reading without processing loads "*" as ":", so those
// lines are not problems; every line is looked at all the same.)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "digest_list_model.h"
#include "problem_filter_model.h"
#include "provendex/digest_document.h"
#include "silent_front_end.h"

namespace {

constexpr int kLines = 1'000'000;

std::string PathOf(int i) { return "/srv/archive/photos/2026/folder" + std::to_string(i % 997) + "/image" + std::to_string(i) + ".jpg"; }

// A list file of kLines lines, written once per run.
std::string MillionLineList() {
  static const std::string path = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "problem_filter_bench.md5").string();
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kLines; ++i) {
      const bool unreadable = i % 200 == 7;
      const char marker = i % 100 == 3 ? '*' : ':';
      out << (unreadable ? std::string(provendex::kErrorText) : "0123456789abcdef0123456789abcdef")
          << ' ' << marker << ' ' << "15.12.2026 04:20 " << " : " << PathOf(i) << "\r\n";
    }
    return file;
  }();
  return path;
}

void BM_FilterMillionLines(benchmark::State& state) {
  provendex::bench::SilentFrontEnd front;
  provendex::DigestDocument document(front);
  if (!document.OpenDigestFileLessProcessing(MillionLineList())) {
    state.SkipWithError("the list could not be read");
    return;
  }
  provendex::DigestListModel model(document);
  provendex::ProblemFilterModel shown(document, &model);
  std::vector<std::string> newPaths;
  for (int i = 11; i < kLines; i += 100) newPaths.push_back(PathOf(i));
  shown.SetNewPaths(newPaths);
  for (auto _ : state) {
    shown.SetFiltering(true);
    benchmark::DoNotOptimize(shown.rowCount());
    state.PauseTiming();
    state.counters["shown"] = shown.rowCount();
    shown.SetFiltering(false);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_FilterMillionLines)->Unit(benchmark::kMillisecond);

}  // namespace
