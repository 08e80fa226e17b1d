// Digesting a folder of many empty files: the cost per file must stay flat
// as the list grows, so finding a line by its path is not what dominates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "provendex/digest_document.h"
#include "silent_front_end.h"

namespace {

namespace fs = std::filesystem;


// A folder of `count` empty files, made once per size and kept for the run.
std::string FolderOfEmptyFiles(int count) {
  const std::string folder = (fs::temp_directory_path() / ("pdx-bench-empty-" + std::to_string(count))).string();
  if (fs::exists(folder + "/done")) return folder;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path = folder + "/f" + std::to_string(i);
    ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
  }
  fs::create_directory(folder + "/done");
  return folder;
}

// A provider that digests nothing, so only the list work is timed.
class NoReadProvider : public provendex::DigestProvider {
 public:
  bool Digest(const std::string&, std::string& text) override {
    text = "d41d8cd98f00b204e9800998ecf8427e";
    return true;
  }
};

void ProcessFolder(benchmark::State& state, bool readFiles) {
  const int count = static_cast<int>(state.range(0));
  const std::string folder = FolderOfEmptyFiles(count);
  provendex::bench::SilentFrontEnd front;
  NoReadProvider noRead;
  for (auto _ : state) {
    provendex::DigestDocument doc(front);
    if (!readFiles) doc.SetDigestProvider(&noRead);
    doc.ProcessFile(folder, "", false);
    // Processing the folder again rewrites every line in place: one look-up
    // per file that finds its line.
    doc.ProcessFile(folder, "", false);
    benchmark::DoNotOptimize(doc.Count());
  }
  state.counters["files"] = count;
  state.counters["per_file"] = benchmark::Counter(2.0 * count, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_ProcessFolderOfEmptyFiles(benchmark::State& state) { ProcessFolder(state, true); }
void BM_ProcessFolderListWorkOnly(benchmark::State& state) { ProcessFolder(state, false); }

BENCHMARK(BM_ProcessFolderOfEmptyFiles)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProcessFolderListWorkOnly)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
