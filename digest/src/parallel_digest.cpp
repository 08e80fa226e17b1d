/*
 * Digests files on background threads: the caller pushes paths, and results come back in the order
 * pushed, whichever finishes first. Both sides meet only in the job queue, to which nearly every
 * method here forwards. MD5 workers hash several files side by side in lanes; other algorithms get
 * stream workers. Adding, reading and removing entries belong to one caller thread, since the
 * queue reads its size and front path without a lock.
 */
#include "provendex/parallel_digest.h"

#include <algorithm>
#include <utility>

#include "provendex/internal/md5_lanes.h"
#include "parallel_job_queue.h"
#include "parallel_lane_worker.h"
#include "parallel_stream_worker.h"

namespace provendex {

ParallelDigest::ParallelDigest() : ParallelDigest(DigestAlgorithm::Md5, Limits{}) {}
ParallelDigest::ParallelDigest(const Limits& limits) : ParallelDigest(DigestAlgorithm::Md5, limits) {}
ParallelDigest::ParallelDigest(DigestAlgorithm algorithm) : ParallelDigest(algorithm, Limits{}) {}

ParallelDigest::ParallelDigest(DigestAlgorithm algorithm, const Limits& limits)
    : algorithm_(algorithm), queue_(std::make_unique<parallel_detail::JobQueue>(limits)) {
  unsigned workers = limits.workers;
  // The library may report 0 when the count is unknown; the floor of 1 keeps at least one worker.
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  const md5_detail::LaneKernel& kernel = md5_detail::SelectedLaneKernel();
  try {
    for (unsigned i = 0; i < workers; ++i) {
      if (algorithm_ == DigestAlgorithm::Md5) {
        // The chunk size is copied because `limits` may be a temporary that ends before the thread
        // does.
        workers_.emplace_back([this, &kernel, chunkSize = limits.chunkSize] {
          parallel_detail::LaneWorker(*queue_, kernel, chunkSize).Run();
        });
      } else {
        workers_.emplace_back([this] { parallel_detail::StreamWorker(*queue_, algorithm_).Run(); });
      }
    }
  } catch (...) {
    // No destructor runs for an object that was never made: end the
    // workers already started before the error leaves.
    StopWorkers();
    throw;
  }
}

ParallelDigest::~ParallelDigest() { StopWorkers(); }

// Stop comes before the joins: a worker asleep in the queue would otherwise never return.
void ParallelDigest::StopWorkers() {
  queue_->Stop();
  for (std::thread& worker : workers_) worker.join();
}

void ParallelDigest::Push(std::string path) { queue_->Push(std::move(path)); }
void ParallelDigest::Push(std::vector<std::string> paths) { queue_->Push(std::move(paths)); }
bool ParallelDigest::Empty() const { return queue_->Size() == 0; }
std::size_t ParallelDigest::Size() const { return queue_->Size(); }
const std::string& ParallelDigest::FrontPath() const { return queue_->FrontPath(); }
// Needs a path in the queue; blocks until the oldest is done.
FileDigestResult ParallelDigest::TakeFront() { return queue_->TakeFront(); }
// On false the path stays at the front and `result` is untouched.
bool ParallelDigest::TakeFrontWithin(std::chrono::milliseconds timeout, FileDigestResult& result) {
  return queue_->TakeFrontWithin(timeout, result);
}
void ParallelDigest::DropFront() { queue_->DropFront(); }
// Files under way are disowned by ticket: with front 5 and three entries the front becomes 8, so a
// late result for 6 is discarded.
void ParallelDigest::Clear() { queue_->Clear(); }
std::uint64_t ParallelDigest::FilesDigested() const { return queue_->FilesDigested(); }
std::uint64_t ParallelDigest::BytesRead() const { return queue_->BytesRead(); }
// Counts offers, including those refused later.
std::uint64_t ParallelDigest::FilesHandedOver() const { return queue_->LanesHandedOver(); }
const char* ParallelDigest::KernelName() const {
  return algorithm_ == DigestAlgorithm::Md5 ? md5_detail::SelectedLaneKernel().name : "libcrypto";
}

}  // namespace provendex
