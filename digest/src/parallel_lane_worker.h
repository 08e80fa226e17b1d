// One worker of ParallelDigest: digests files from the job queue, as many at
// once as its kernel has lanes, each lane with a buffer of its own. Internal
// to the digest engine.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "page_aligned_buffer.h"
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
  // The buffer holds kHeadroom bytes and then the chunk that reads fill,
  // which starts on a page (see page_aligned_buffer.h): the bytes left over
  // from the last read, fewer than a block, move just in front of it.
  struct Lane {
    std::uint64_t ticket = 0;
    int fd = -1;
    std::string path;  // kept for a hand-over to another worker
    unsigned char* buffer = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t hashed = 0;
    std::uint64_t read = 0;       // bytes read so far
    std::uint64_t sizeAtOpen = 0;
    bool atEnd = false;
    int errorNumber = 0;  // why the file could not be read whole; 0 while it can

    std::size_t Pending() const { return end - begin; }
  };

  // Calls `visit` with each busy lane and its number, in lane order; the
  // visit may free the lane.
  template <typename Visit>
  void ForEachBusyLane(Visit visit) {
    for (std::uint32_t left = busyLanes_; left != 0; left &= left - 1) {
      const std::size_t number = static_cast<std::size_t>(std::countr_zero(left));
      visit(lanes_[number], number);
    }
  }
  std::size_t BusyCount() const { return static_cast<std::size_t>(std::popcount(busyLanes_)); }
  // A bit for each of the first `lanes` lanes.
  static std::uint32_t LowBits(std::size_t lanes) {
    return lanes >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << lanes) - 1;
  }

  // Hands the finished results to the queue and gives idle lanes new files,
  // when that is worth a visit to the queue (see ExchangeWorthIt); returns
  // false once the queue is stopped.
  bool ExchangeWithQueue();
  bool ExchangeWorthIt() const;
  // Opens the job's file into `lane`; a file that cannot be opened becomes
  // a finished result at once and the lane stays idle. When the worker runs
  // out of descriptors or memory while other lanes hold files, the job
  // waits in `deferred_` and the worker keeps fewer files open from then on.
  void Start(std::size_t number, JobQueue::Job job);
  // When another worker waits with nothing to do, offers it the file with
  // the most left to read of those this one holds, and parks the lane until
  // the offer is answered; at the ends of large files both then hash
  // instead of one.
  void ShareWork();
  // Takes on a file another worker offered, in idle lane `number`, if its
  // path still names the same file; answers the offer either way.
  void TakeOver(std::size_t number, JobQueue::HandedLane handed);
  // Closes the parked files the other worker took, and goes on with those
  // it refused, as far as there are idle lanes.
  void SettleParked();
  // Puts a file handed over, open on `fd`, in idle lane `number`.
  void Adopt(std::size_t number, JobQueue::HandedLane handed, int fd);
  // Starts the jobs put off, as far as the lanes in use allow.
  void StartDeferred();
  // Lanes that may take a new file now.
  std::size_t Room() const;
  // Reads until the lane holds a whole block or its file has ended.
  void Refill(Lane& lane);
  // The last partial block and the padding, then the result.
  void Finish(Lane& lane, std::size_t number);
  void Release(Lane& lane, std::size_t number);
  // Hashes the whole blocks a lane holds through the single-stream transform.
  void HashAlone(Lane& lane, std::size_t number);
  // The two busy lanes through the two-stream transform, as many whole
  // blocks as both hold.
  void HashPair();
  // Moves the files of busy lanes past the first `lanes` into idle lanes
  // among them; there must be room.
  void GatherInto(std::size_t lanes);
  // One pass of `transform` over its first `lanes` lanes (where every busy
  // lane is), as many whole blocks as every busy lane has.
  void HashSideBySide(std::size_t busy, std::size_t lanes, md5_detail::LaneTransform transform);

  static constexpr std::size_t kHeadroom = 64;

  JobQueue& queue_;
  const md5_detail::LaneKernel kernel_;
  const std::size_t chunkSize_;
  PageAlignedBuffer buffers_;
  std::vector<Lane> lanes_;
  // Bit i set: lane i holds a file. A pass visits only the busy lanes, in a
  // few instructions each, instead of testing every lane in every loop: with
  // small files a pass hashes a block or two, and its bookkeeping weighed as
  // much as the hashing.
  std::uint32_t busyLanes_ = 0;
  md5_detail::LaneStates states_{};
  // Passed to the queue at the next exchange, so that it is locked once per
  // round of the worker rather than twice per file.
  std::vector<JobQueue::Finished> finished_;
  std::uint64_t bytesRead_ = 0;
  std::vector<JobQueue::Job> jobs_;
  std::vector<JobQueue::HandedLane> handed_;
  // Files offered to another worker and not yet answered or resumed, with
  // their descriptors: the lanes themselves are free meanwhile.
  struct Parked {
    JobQueue::HandedLane lane;
    int fd;
  };
  std::vector<Parked> parked_;
  // Jobs put off for want of descriptors or memory, and the most lanes the
  // worker fills at once since it met that want.
  std::deque<JobQueue::Job> deferred_;
  std::size_t laneLimit_ = 0;
  // Blocks the kernel hashed for idle lanes since the last exchange: what
  // putting off the next exchange has cost so far.
  std::size_t idleBlocks_ = 0;
};

}  // namespace provendex::parallel_detail
