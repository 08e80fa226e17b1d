// The least work any re-check or digest of these files must do: open each
// file as the engine opens it, learn its size, read it to the end in the
// engine's read size and close it, with no digest, no list and no output.
// Each thread takes a private descriptor table as the engine's workers do.
// Timed against the real tools by bench/open_read_floor.sh, it shows how much
// of a run is the system calls themselves.
//
//   provendex-open-read-floor PATHS THREADS
//
// PATHS holds one path per line (relative to the current folder or
// absolute). Prints the number of files read and of bytes; exits 1, naming
// one of them, if any path could not be opened as a regular file.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "provendex/internal/private_descriptors.h"
#include "provendex/internal/regular_file.h"

namespace {

// The engine's read size per file.
constexpr std::size_t kReadSize = 16 * 1024;

struct Share {
  std::size_t files = 0;
  std::size_t bytes = 0;
  std::size_t failed = 0;
  std::string firstFailed;  // the first path that could not be opened
};

Share ReadAll(const std::vector<std::string>& paths, std::size_t first, std::size_t step) {
  provendex::TakePrivateDescriptorTable();
  std::vector<unsigned char> buffer(kReadSize);
  Share share;
  for (std::size_t i = first; i < paths.size(); i += step) {
    off_t size = 0;
    const int fd = provendex::OpenRegularFile(paths[i], &size);
    if (fd < 0) {
      if (share.failed++ == 0) share.firstFailed = paths[i];
      continue;
    }
    // As the engine does: a short read that reaches the size at opening
    // ends the file without a read of nothing to confirm it.
    std::size_t read = 0;
    for (;;) {
      const std::size_t got = provendex::ReadSome(fd, buffer.data(), buffer.size());
      read += got;
      if (got == 0 || (got < buffer.size() && read == static_cast<std::size_t>(size))) break;
    }
    ::close(fd);
    ++share.files;
    share.bytes += read;
  }
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATHS THREADS\n", argv[0]);
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) paths.push_back(line);
  const int threads = std::atoi(argv[2]);
  if (threads < 1) {
    std::fprintf(stderr, "THREADS must be at least 1\n");
    return 2;
  }

  // Neighbouring files go to different threads, as the engine's queue hands
  // them out.
  std::vector<Share> shares(static_cast<std::size_t>(threads));
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < shares.size(); ++t)
    workers.emplace_back([&, t] { shares[t] = ReadAll(paths, t, shares.size()); });
  for (std::thread& worker : workers) worker.join();

  Share total;
  for (const Share& share : shares) {
    total.files += share.files;
    total.bytes += share.bytes;
    if (total.failed == 0 && share.failed != 0) total.firstFailed = share.firstFailed;
    total.failed += share.failed;
  }
  std::printf("%zu files, %zu bytes\n", total.files, total.bytes);
  if (total.failed != 0) {
    std::fprintf(stderr, "%zu paths were not regular files that could be opened, %s among them\n", total.failed,
                 total.firstFailed.c_str());
    return 1;
  }
  return 0;
}
