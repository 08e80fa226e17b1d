// provendex-parallel-digest: digests every file named, and every file below
// every folder named, with the parallel engine, and prints one line per file
// as md5sum does ("digest  path"). Used by compare_tools.sh to time the
// engine against other tools on the same files.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "provendex/parallel_digest.h"
#include "provendex/tree_walker.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: provendex-parallel-digest FILE-OR-FOLDER...\n", stderr);
    return 2;
  }
  provendex::ParallelDigest engine;
  provendex::TQelTreeWalker walker;
  // Files go to the engine as the walk finds them, so digesting starts at once.
  walker.OnFileFound = [&engine](provendex::TQelTreeWalker&, const std::string& path) { engine.Push(path); };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsFolder(argument)) {
      walker.SetStartDir(argument);
      walker.Walk();
    } else {
      engine.Push(argument);
    }
  }

  int status = 0;
  std::string out;
  while (!engine.Empty()) {
    const std::string path = engine.FrontPath();
    const provendex::FileDigestResult result = engine.TakeFront();
    if (!result.opened) {
      std::fprintf(stderr, "provendex-parallel-digest: %s: cannot be opened\n", path.c_str());
      status = 1;
      continue;
    }
    out.append(result.Text()).append("  ").append(path).push_back('\n');
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? status : 2;
}
