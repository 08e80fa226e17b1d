/*
 * Computes several digests of each file in one reading, with the files shared out among threads.
 * DigestEveryKind starts the workers, which draw job numbers from one atomic counter and pass each
 * job to DigestOne. A job is written by the one worker that drew it, so the jobs need no lock, and
 * joining the threads makes the results visible to the caller.
 */
#include "provendex/multi_kind_digests.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "provendex/file_digest.h"
#include "provendex/internal/regular_file.h"
#include "provendex/streaming_digest.h"

namespace provendex {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

void DigestOne(MultiKindJob& job, unsigned char* buffer) {
  std::vector<std::unique_ptr<StreamingDigest>> digests;
  for (const DigestAlgorithm kind : job.kinds) {
    digests.push_back(std::make_unique<StreamingDigest>(kind));
    if (!digests.back()->Available()) {
      job.errorNumber = kDigestAlgorithmUnavailable;
      return;
    }
  }
  off_t size = 0;
  const int fd = OpenRegularFile(job.path, &size);
  if (fd < 0) {
    job.errorNumber = errno;
    return;
  }
  // A file that keeps growing while it is read would hold the worker forever, so reading stops
  // once it passes this bound.
  const std::uint64_t bound = static_cast<std::uint64_t>(size) + ReadingBound(static_cast<std::uint64_t>(size));
  std::uint64_t read = 0;
  int why = 0;
  for (;;) {
    const ssize_t got = ReadPart(fd, buffer, kBufferSize);
    if (got < 0) {
      why = errno;
      break;
    }
    if (got == 0) break;
    read += static_cast<std::uint64_t>(got);
    if (read > bound) {
      why = kFileNeverEnds;
      break;
    }
    for (auto& digest : digests) digest->Update(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // The count is stored even when reading failed; `opened` and the digests are set only after a
  // whole reading, the digests in the order of `kinds`.
  job.bytes = read;
  if (why != 0) {
    job.errorNumber = why;
    return;
  }
  job.opened = true;
  for (auto& digest : digests) job.digests.push_back(digest->FinishText());
}

}  // namespace

void DigestEveryKind(std::vector<MultiKindJob>& jobs, unsigned workers) {
  // hardware_concurrency may return 0 when it cannot tell.
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  if (workers > jobs.size()) workers = static_cast<unsigned>(std::max<std::size_t>(1, jobs.size()));
  std::atomic<std::size_t> next{0};
  const auto work = [&jobs, &next] {
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBufferSize]);
    for (std::size_t i = next++; i < jobs.size(); i = next++) DigestOne(jobs[i], buffer.get());
  };
  std::vector<std::thread> threads;
  // The calling thread is a worker too: 8 workers asked for 3 jobs become 3, of which 2 are new
  // threads.
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

}  // namespace provendex
