// One worker of ParallelDigest: digests files from the job queue, as many at
// once as its kernel has lanes, each lane with a buffer of its own. Internal
// to the digest engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "provendex/internal/md5_lanes.h"
#include "parallel_job_queue.h"

namespace provendex::parallel_detail {

class LaneWorker {
 public:
  LaneWorker(JobQueue& queue, const md5_detail::LaneKernel& kernel, std::size_t chunkSize);
  ~LaneWorker();
  LaneWorker(const LaneWorker&) = delete;
  LaneWorker& operator=(const LaneWorker&) = delete;

  // Digests until the queue is stopped. Runs on a thread of its own, which
  // it gives a descriptor table of its own.
  void Run();

 private:
  // One file being read. Bytes [begin, end) of the lane's buffer are read
  // but not yet hashed; `hashed` bytes went through the compression function.
  struct Lane {
    bool busy = false;
    std::uint64_t ticket = 0;
    int fd = -1;
    unsigned char* buffer = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t hashed = 0;
    std::uint64_t read = 0;       // bytes read so far
    std::uint64_t sizeAtOpen = 0;
    bool atEnd = false;

    std::size_t Pending() const { return end - begin; }
  };

  // Hands the finished results to the queue and gives idle lanes new files,
  // when that is worth a visit to the queue (see ExchangeWorthIt); returns
  // false once the queue is stopped.
  bool ExchangeWithQueue();
  bool ExchangeWorthIt(std::size_t idle) const;
  // Opens the job's file into `lane`; a file that cannot be opened becomes
  // a finished result at once and the lane stays idle.
  void Start(Lane& lane, JobQueue::Job job);
  // Reads until the lane holds a whole block or its file has ended.
  void Refill(Lane& lane);
  // The last partial block and the padding, then the result.
  void Finish(Lane& lane);
  void Release(Lane& lane);
  // Hashes the whole blocks a lane holds through the single-stream transform.
  void HashAlone(Lane& lane);
  // One pass of the kernel over as many whole blocks as every busy lane has.
  void HashSideBySide(std::size_t busy);

  JobQueue& queue_;
  const md5_detail::LaneKernel kernel_;
  const std::size_t chunkSize_;
  std::unique_ptr<unsigned char[]> buffers_;
  std::vector<Lane> lanes_;
  md5_detail::LaneStates states_{};
  // Passed to the queue at the next exchange, so that it is locked once per
  // round of the worker rather than twice per file.
  std::vector<JobQueue::Finished> finished_;
  std::uint64_t bytesRead_ = 0;
  std::vector<JobQueue::Job> jobs_;
  // Blocks the kernel hashed for idle lanes since the last exchange: what
  // putting off the next exchange has cost so far.
  std::size_t idleBlocks_ = 0;
};

}  // namespace provendex::parallel_detail
