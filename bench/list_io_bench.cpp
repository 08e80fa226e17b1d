// Loading a digest-list file without processing and saving the list again,
// for lists of 100,000 and 1,000,000 lines (digest lines, and comment lines
// for loading): each must cost O(n), so the time per line stays the same at
// both sizes. Also the memory a loaded list
// takes against the size of its file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "silent_front_end.h"
#include "provendex/digest_document.h"

namespace {

namespace fs = std::filesystem;


// Generated list files, one per size, in a temporary folder removed at exit.
class GeneratedLists {
 public:
  GeneratedLists() {
    char pattern[] = "/tmp/pdx-list-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~GeneratedLists() { fs::remove_all(folder_); }

  // A list of `lines` digest lines with paths relative to its folder, the
  // way a saved collection looks: photos/2026/folder-0012/IMG_0012345.jpg.
  const std::string& ListOf(int lines) {
    auto found = lists_.find(lines);
    if (found != lists_.end()) return found->second;
    const std::string path = folder_ + "/list-" + std::to_string(lines) + ".md5";
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < lines; ++i) {
      const unsigned long long mixed = 0x9E3779B97F4A7C15ull * static_cast<unsigned>(i + 1);
      const int length = std::snprintf(line, sizeof line,
                                       "%016llx%016llx : 12/15/26 01:52:44 : photos/2026/folder-%04d/IMG_%07d.jpg\r\n",
                                       mixed, ~mixed, i / 1000, i);
      out.write(line, length);
    }
    return lists_.emplace(lines, path).first->second;
  }

  // The same files as ListOf in the GNU layout of md5sum: "<hex>  <name>".
  const std::string& GnuListOf(int lines) {
    auto found = gnuLists_.find(lines);
    if (found != gnuLists_.end()) return found->second;
    const std::string path = folder_ + "/gnu-" + std::to_string(lines) + ".md5";
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < lines; ++i) {
      const unsigned long long mixed = 0x9E3779B97F4A7C15ull * static_cast<unsigned>(i + 1);
      const int length = std::snprintf(line, sizeof line, "%016llx%016llx  photos/2026/folder-%04d/IMG_%07d.jpg\n",
                                       mixed, ~mixed, i / 1000, i);
      out.write(line, length);
    }
    return gnuLists_.emplace(lines, path).first->second;
  }

  // A list of `lines` distinct comment lines, about as long as the digest
  // lines above, in mixed letter case as people write them.
  const std::string& CommentsOf(int lines) {
    auto found = comments_.find(lines);
    if (found != comments_.end()) return found->second;
    const std::string path = folder_ + "/comments-" + std::to_string(lines) + ".md5";
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < lines; ++i) {
      const int length = std::snprintf(line, sizeof line,
                                       "# Checked %07d: Holiday Photos of the Summer, folder %04d, Disk B\r\n",
                                       i, i / 1000);
      out.write(line, length);
    }
    return comments_.emplace(lines, path).first->second;
  }

  std::string SavePath(int lines) const { return folder_ + "/saved-" + std::to_string(lines) + ".md5"; }

 private:
  std::string folder_;
  std::map<int, std::string> lists_;
  std::map<int, std::string> comments_;
  std::map<int, std::string> gnuLists_;
};

GeneratedLists& Lists() {
  static GeneratedLists lists;
  return lists;
}

std::size_t ResidentBytes() {
  long total = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &total, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Bytes handed out by malloc: small blocks and the mapped large ones.
std::size_t HeapBytesInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Runs first, on a heap that has held no list yet, so the growth it sees is
// the list's own. Heap bytes in use are shown beside the
// resident growth, as they do not depend on what the heap held before.
void BM_LoadedListMemory(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string& list = Lists().ListOf(lines);
  const double fileBytes = static_cast<double>(fs::file_size(list));
  for (auto _ : state) {
    ::malloc_trim(0);
    const std::size_t residentBefore = ResidentBytes();
    const std::size_t heapBefore = HeapBytesInUse();
    provendex::bench::SilentFrontEnd front;
    provendex::DigestDocument doc(front);
    doc.OpenDigestFileLessProcessing(list);
    const double residentGrowth = static_cast<double>(ResidentBytes() - residentBefore);
    const double heapGrowth = static_cast<double>(HeapBytesInUse() - heapBefore);
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["rss_growth_MB"] = residentGrowth / 1e6;
    state.counters["rss_per_file_byte"] = residentGrowth / fileBytes;
    state.counters["heap_per_file_byte"] = heapGrowth / fileBytes;
  }
}
BENCHMARK(BM_LoadedListMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Loads `list`, of `lines` lines, once per iteration.
void TimeLoading(benchmark::State& state, const std::string& list, int lines) {
  // Every load starts as in a fresh process: the memory of the one before is
  // handed back, so each pays for the pages it touches. Without this, the
  // smaller list would reuse pages the larger one left resident.
  ::malloc_trim(0);
  for (auto _ : state) {
    provendex::bench::SilentFrontEnd front;
    auto doc = std::make_unique<provendex::DigestDocument>(front);
    if (!doc->OpenDigestFileLessProcessing(list) || doc->Count() != lines) state.SkipWithError("load failed");
    state.PauseTiming();
    doc.reset();  // freeing a million lines is not part of loading
    ::malloc_trim(0);
    state.ResumeTiming();
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadList(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  TimeLoading(state, Lists().ListOf(lines), lines);
}
BENCHMARK(BM_LoadList)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same lines in md5sum's GNU layout: deciding the layout and taking
// each line apart must cost little beside the load of the program's own.
void BM_LoadGnuList(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  TimeLoading(state, Lists().GnuListOf(lines), lines);
}
BENCHMARK(BM_LoadGnuList)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Each comment line read is looked for among the comments already there, in
// any letter case: an index keeps that O(1), so comments load at about the
// rate of digest lines. Under the user's locale, as the programs run.
void BM_LoadComments(benchmark::State& state) {
  std::setlocale(LC_ALL, "");
  const int lines = static_cast<int>(state.range(0));
  TimeLoading(state, Lists().CommentsOf(lines), lines);
}
BENCHMARK(BM_LoadComments)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaveList(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  provendex::bench::SilentFrontEnd front;
  provendex::DigestDocument doc(front);
  doc.OpenDigestFileLessProcessing(Lists().ListOf(lines));
  const std::string target = Lists().SavePath(lines);
  for (auto _ : state) {
    // Every path lies below the list's folder and is made relative again,
    // as a Save to the list read does.
    if (!doc.SaveDigestList(target, Lists().ListOf(lines), false)) state.SkipWithError("save failed");
  }
  state.counters["lines_per_s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveList)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
