// provendex-parallel-digest: digests every file named, and every file below
// every folder named, with the parallel engine, and prints one line per file
// as md5sum does ("digest  path"). Used by compare_tools.sh to time the
// engine against other tools on the same files.
//
//   provendex-parallel-digest [--digest=KIND] [--chunk BYTES] [--workers N] [--list FILE]
//                             [FILE-OR-FOLDER...]
//
// --digest chooses the kind (md5, the default, sha1, sha256, sha512,
// blake2b); --chunk and --workers set the engine's limits, to compare read
// sizes;
// --list takes the paths, one a line, from FILE, so that the time measured is
// the engine's alone, without the folder walk. A folder's files go to the
// engine as the walk finds them, and the lines of the oldest are printed
// while the walk goes on, so that no more than a few thousand paths are held
// at once, as when provendex-cli records a folder: the memory of a walk of
// any number of files, without a list of them (bench/walk_memory.sh).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "provendex/digest_algorithm.h"
#include "provendex/parallel_digest.h"
#include "provendex/tree_walker.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int Usage() {
  std::fputs(
      "usage: provendex-parallel-digest [--digest=KIND] [--chunk BYTES] [--workers N] [--list FILE] "
      "[FILE-OR-FOLDER...]\n",
      stderr);
  return 2;
}

int main(int argc, char** argv) {
  provendex::ParallelDigest::Limits limits;
  std::vector<std::string> arguments;
  const char* listFile = nullptr;
  provendex::DigestAlgorithm algorithm = provendex::DigestAlgorithm::Md5;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument.rfind("--digest=", 0) == 0) {
      const auto named = provendex::ParseDigestAlgorithm(argument.substr(9));
      if (!named) {
        std::fprintf(stderr, "provendex-parallel-digest: known kinds: %s\n",
                     provendex::KnownDigestAlgorithmNames().c_str());
        return 2;
      }
      algorithm = *named;
    } else if (argument == "--chunk" && hasValue) {
      limits.chunkSize = std::strtoul(argv[++i], nullptr, 10);
    } else if (argument == "--workers" && hasValue) {
      limits.workers = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (argument == "--list" && hasValue) {
      listFile = argv[++i];
    } else {
      arguments.push_back(argument);
    }
  }
  std::vector<std::string> listed;
  if (listFile != nullptr) {
    std::ifstream list(listFile);
    if (!list) {
      std::fprintf(stderr, "provendex-parallel-digest: %s: cannot be read\n", listFile);
      return 2;
    }
    for (std::string line; std::getline(list, line);) listed.push_back(line);
  }
  if (arguments.empty() && listFile == nullptr) return Usage();

  std::string refused;
  if (!provendex::DigestAlgorithmAvailable(algorithm, refused)) {
    std::fprintf(stderr, "provendex-parallel-digest: %s\n", refused.c_str());
    return 2;
  }
  provendex::ParallelDigest engine(algorithm, limits);
  engine.Push(listed);
  int status = 0;
  std::string out;
  // Prints the line of the oldest path queued.
  const auto takeFront = [&] {
    const std::string path = engine.FrontPath();
    const provendex::FileDigestResult result = engine.TakeFront();
    if (!result.opened) {
      std::fprintf(stderr, "provendex-parallel-digest: %s: cannot be opened\n", path.c_str());
      status = 1;
      return;
    }
    out.append(result.Text()).append("  ").append(path).push_back('\n');
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  };
  provendex::TQelTreeWalker walker;
  // Files go to the engine as the walk finds them, so digesting starts at once;
  // past 8,192 paths queued, the oldest are taken while the walk goes on.
  constexpr std::size_t kMostQueued = 8192;
  walker.OnFileFound = [&](provendex::TQelTreeWalker&, const std::string& path) {
    engine.Push(path);
    while (engine.Size() > kMostQueued) takeFront();
  };
  for (const std::string& argument : arguments) {
    if (IsFolder(argument)) {
      walker.SetStartDir(argument);
      walker.Walk();
    } else {
      engine.Push(argument);
    }
  }
  while (!engine.Empty()) takeFront();

  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? status : 2;
}
