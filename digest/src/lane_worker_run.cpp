#include "provendex/internal/lane_worker_run.h"

#include <thread>

#include "parallel_job_queue.h"
#include "parallel_lane_worker.h"

namespace provendex::parallel_detail {

std::vector<FileDigestResult> DigestOnOneWorker(const md5_detail::LaneKernel& kernel,
                                                const std::vector<std::string>& paths, std::size_t chunkSize) {
  ParallelDigest::Limits limits;
  limits.workers = 1;
  limits.chunkSize = chunkSize;
  JobQueue queue(limits);
  queue.Push(paths);
  // The worker waits for work until the queue is stopped, so it runs on a
  // thread of its own while this one takes the results.
  std::thread worker([&] { LaneWorker(queue, kernel, chunkSize).Run(); });
  std::vector<FileDigestResult> results;
  try {
    results.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) results.push_back(queue.TakeFront());
  } catch (...) {
    queue.Stop();
    worker.join();
    throw;
  }
  queue.Stop();
  worker.join();
  return results;
}

}  // namespace provendex::parallel_detail
