// One worker of ParallelDigest for a kind that has no lane kernels: takes
// one path at a time from the job queue and streams the file through
// libcrypto. Internal to the digest engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "page_aligned_buffer.h"
#include "provendex/streaming_digest.h"
#include "parallel_job_queue.h"

namespace provendex::parallel_detail {

class StreamWorker {
 public:
  StreamWorker(JobQueue& queue, DigestAlgorithm algorithm);
  StreamWorker(const StreamWorker&) = delete;
  StreamWorker& operator=(const StreamWorker&) = delete;

  // Digests until the queue is stopped. Runs on a thread of its own, which
  // it gives a descriptor table of its own.
  void Run();

 private:
  // What FileDigestOf gives for the job's file; stops early, with no digest,
  // once the caller no longer wants it.
  FileDigestResult Digest(const JobQueue::Job& job);
  // Hands the bytes read so far to the queue's progress count, now and then
  // while a large file is read; false once the queue is stopped.
  bool ReportProgress();

  JobQueue& queue_;
  StreamingDigest digest_;
  PageAlignedBuffer buffer_;
  std::vector<JobQueue::Finished> finished_;
  std::vector<JobQueue::Job> jobs_;
  std::uint64_t bytesRead_ = 0;  // not yet handed to the queue
};

}  // namespace provendex::parallel_detail
