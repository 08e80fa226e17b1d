#include "parallel_lane_worker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "md5_blocks.h"
#include "provendex/file_digest.h"
#include "provendex/internal/md5_internal.h"
#include "provendex/internal/private_descriptors.h"
#include "provendex/internal/regular_file.h"

namespace provendex::parallel_detail {
namespace {

// From this size on, the worker asks the system for sequential read-ahead, as
// FileDigest does for every file; for small files the call would cost more
// than it saves. It asks for nothing further ahead (POSIX_FADV_WILLNEED of
// the next megabytes): that call fills the window before it returns, a few
// milliseconds in which every lane of the worker waits, and read cold the
// collection took longer with it than with the system's read-ahead alone.
constexpr off_t kSequentialAdviceSize = 1 << 20;

// A visit to the queue (its lock, the results handed over, the paths
// copied) costs about what the kernel takes to hash 256 blocks in an idle
// lane. A worker whose lanes finish a few small files per pass puts the
// exchange off until its idle lanes have wasted that much, so that it takes
// the lock once for a batch of files instead of once or twice per file.
constexpr std::size_t kIdleBlocksPerExchange = 256;

// A file is handed to another worker only with this much left to read: the
// hand-over costs a visit to the queue and a copy of the bytes read ahead.
constexpr std::uint64_t kLeastWorthHandingOver = std::uint64_t{4} << 20;

}  // namespace

LaneWorker::LaneWorker(JobQueue& queue, const md5_detail::LaneKernel& kernel, std::size_t chunkSize)
    : queue_(queue),
      kernel_(kernel),
      chunkSize_(std::max<std::size_t>(chunkSize, 2 * kMd5BlockSize)),
      lanes_(kernel.lanes),
      laneLimit_(kernel.lanes) {
  static_assert(md5_detail::kMaxLanes <= 32, "one bit of busyLanes_ per lane");
  static_assert(kHeadroom >= kMd5BlockSize && kHeadroom <= kPageSize);
  // Lane i reads into the page at kPageSize + i * stride; its headroom is
  // the end of the page before, past the chunk of lane i - 1.
  const std::size_t stride = WholePages(kHeadroom + chunkSize_);
  buffers_ = NewPageAlignedBuffer(kPageSize + lanes_.size() * stride);
  for (std::size_t i = 0; i < lanes_.size(); ++i)
    lanes_[i].buffer = buffers_.get() + kPageSize + i * stride - kHeadroom;
}

LaneWorker::~LaneWorker() {
  ForEachBusyLane([this](Lane& lane, std::size_t number) { Release(lane, number); });
  for (const Parked& parked : parked_) ::close(parked.fd);
}

void LaneWorker::Run() {
  // The worker's opens and closes then pass by the locking of a shared
  // table; refused, the worker shares the program's table as before.
  TakePrivateDescriptorTable();
  for (;;) {
    if (!ExchangeWithQueue()) return;
    if (!parked_.empty()) SettleParked();

    bool anyFinished = false;
    ForEachBusyLane([&](Lane& lane, std::size_t number) {
      if (queue_.Abandoned(lane.ticket)) {
        Release(lane, number);
        return;
      }
      if (lane.Pending() < kMd5BlockSize) Refill(lane);
      if (lane.atEnd && lane.Pending() < kMd5BlockSize) {
        Finish(lane, number);
        anyFinished = true;
      }
    });
    // Lanes freed: fill them first, so the next pass runs as full as it can.
    if (anyFinished && ExchangeWorthIt()) continue;

    // At the ends of large files few lanes are left busy, while a pass
    // costs the same for one busy lane as for all: fewer streams go through
    // something cheaper, so that the last large files do not keep the
    // worker long after the others ended.
    // Measured and left out, on two cores busy throughout a warm run of a
    // mixed collection: one more stream hashed in the integer units beside
    // each pass (a block or two per block of the others: the pass cost next
    // to nothing more), and holding 8, 10 or 12 files at once instead of 16;
    // the collection took as long either way.
    if (BusyCount() >= 2 && parked_.empty() && queue_.WorkerWantsALane()) ShareWork();
    const std::size_t busy = BusyCount();
    if (busy == 0) continue;
    if (busy == 2) {
      HashPair();
    } else if (busy < kernel_.minStreams) {
      ForEachBusyLane([this](Lane& lane, std::size_t number) { HashAlone(lane, number); });
    } else if (busy <= kernel_.narrowLanes) {
      GatherInto(kernel_.narrowLanes);
      HashSideBySide(busy, kernel_.narrowLanes, kernel_.narrowTransform);
    } else {
      HashSideBySide(busy, lanes_.size(), kernel_.transform);
    }
  }
}

bool LaneWorker::ExchangeWorthIt() const {
  const std::size_t busy = BusyCount();
  if (busy >= laneLimit_ && finished_.empty()) return false;
  // Nothing left to hash, or too little to fill the kernel: the lanes
  // wait for files, so the exchange is what the worker needs.
  if (busy < kernel_.minStreams) return true;
  return idleBlocks_ >= kIdleBlocksPerExchange;
}

bool LaneWorker::ExchangeWithQueue() {
  for (;;) {
    StartDeferred();
    if (!ExchangeWorthIt()) return true;
    const std::size_t room = Room();
    idleBlocks_ = 0;
    // Wait only when the worker has nothing else to do: a parked file may
    // come back to it.
    const bool wait = BusyCount() == 0 && parked_.empty();
    if (!queue_.Exchange(finished_, bytesRead_, room, wait, jobs_, &handed_)) return false;
    bytesRead_ = 0;
    for (JobQueue::HandedLane& handed : handed_) {
      TakeOver(static_cast<std::size_t>(std::countr_one(busyLanes_)), std::move(handed));
    }
    handed_.clear();
    if (jobs_.empty()) return true;
    // Each job takes the lowest idle lane; there are at least as many idle
    // lanes as jobs.
    for (JobQueue::Job& job : jobs_) {
      const auto lowestIdle = static_cast<std::size_t>(std::countr_one(busyLanes_));
      Start(lowestIdle, std::move(job));
    }
    jobs_.clear();
    // Files that could not be opened left their lanes idle: fill them too.
    if (finished_.empty()) return true;
  }
}

std::size_t LaneWorker::Room() const {
  const std::size_t taken = BusyCount() + deferred_.size();
  return taken >= laneLimit_ ? 0 : laneLimit_ - taken;
}

void LaneWorker::StartDeferred() {
  while (!deferred_.empty() && BusyCount() < laneLimit_) {
    JobQueue::Job job = std::move(deferred_.front());
    deferred_.pop_front();
    if (queue_.Abandoned(job.ticket)) continue;
    Start(static_cast<std::size_t>(std::countr_one(busyLanes_)), std::move(job));
  }
}

void LaneWorker::Start(std::size_t number, JobQueue::Job job) {
  off_t size = 0;
  const int fd = OpenRegularFile(job.path, &size);
  if (fd < 0) {
    const int errorNumber = errno;
    // Short of descriptors or memory: no fact about the file. The files
    // open in the other lanes end and free what this one needs; with none
    // open, nothing will, and the reason goes back as the result.
    if (IsShortOfResources(errorNumber) && BusyCount() > 0) {
      laneLimit_ = BusyCount();
      deferred_.push_back(std::move(job));
      return;
    }
    FileDigestResult failed;
    failed.errorNumber = errorNumber;
    finished_.push_back({job.ticket, std::move(failed)});
    return;
  }
  if (size > kSequentialAdviceSize) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Descriptors were short a while ago: one lane more is tried at a time,
  // so a want that has passed costs no speed for long.
  if (deferred_.empty() && laneLimit_ < lanes_.size()) ++laneLimit_;
  Lane& lane = lanes_[number];
  busyLanes_ |= std::uint32_t{1} << number;
  lane.ticket = job.ticket;
  lane.fd = fd;
  lane.path = std::move(job.path);
  lane.begin = lane.end = kHeadroom;
  lane.hashed = 0;
  lane.read = 0;
  lane.sizeAtOpen = static_cast<std::uint64_t>(size);
  lane.atEnd = false;
  lane.errorNumber = 0;
  md5_detail::InitLane(states_, number);
}

void LaneWorker::ShareWork() {
  std::size_t chosen = lanes_.size();
  std::uint64_t mostLeft = 0;
  ForEachBusyLane([&](const Lane& lane, std::size_t number) {
    if (lane.atEnd || lane.sizeAtOpen <= lane.read) return;
    if (const std::uint64_t left = lane.sizeAtOpen - lane.read; left > mostLeft) {
      mostLeft = left;
      chosen = number;
    }
  });
  if (chosen == lanes_.size() || mostLeft < kLeastWorthHandingOver) return;
  Lane& lane = lanes_[chosen];
  struct stat info {};
  if (::fstat(lane.fd, &info) != 0) return;
  JobQueue::HandedLane handed;
  handed.ticket = lane.ticket;
  handed.path = lane.path;
  handed.device = info.st_dev;
  handed.inode = info.st_ino;
  handed.answer = std::make_shared<std::atomic<int>>(JobQueue::HandedLane::kOpen);
  md5_detail::GetLane(states_, chosen, handed.words);
  handed.hashed = lane.hashed;
  handed.read = lane.read;
  handed.sizeAtOpen = lane.sizeAtOpen;
  handed.pending.assign(lane.buffer + lane.begin, lane.buffer + lane.end);
  parked_.push_back({handed, lane.fd});
  // The descriptor stays open, parked; the lane is free.
  lane.fd = -1;
  busyLanes_ &= ~(std::uint32_t{1} << chosen);
  queue_.HandOver(std::move(handed));
}

void LaneWorker::TakeOver(std::size_t number, JobQueue::HandedLane handed) {
  const int fd = OpenRegularFile(handed.path);
  struct stat info {};
  const bool same = fd >= 0 && ::fstat(fd, &info) == 0 && info.st_dev == handed.device &&
                    info.st_ino == handed.inode &&
                    ::lseek(fd, static_cast<off_t>(handed.read), SEEK_SET) == static_cast<off_t>(handed.read);
  if (!same) {
    // Renamed, replaced or shut since it was opened: the giver goes on with
    // the file it has open.
    if (fd >= 0) ::close(fd);
    handed.answer->store(JobQueue::HandedLane::kRefused, std::memory_order_release);
    return;
  }
  if (handed.sizeAtOpen > static_cast<std::uint64_t>(kSequentialAdviceSize)) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  handed.answer->store(JobQueue::HandedLane::kTaken, std::memory_order_release);
  Adopt(number, std::move(handed), fd);
}

void LaneWorker::SettleParked() {
  for (auto parked = parked_.begin(); parked != parked_.end();) {
    const int answer = parked->lane.answer->load(std::memory_order_acquire);
    if (answer == JobQueue::HandedLane::kTaken) {
      ::close(parked->fd);
    } else if (answer == JobQueue::HandedLane::kRefused && BusyCount() < std::min(laneLimit_, lanes_.size())) {
      Adopt(static_cast<std::size_t>(std::countr_one(busyLanes_)), std::move(parked->lane), parked->fd);
    } else {
      ++parked;
      continue;
    }
    parked = parked_.erase(parked);
  }
}

void LaneWorker::Adopt(std::size_t number, JobQueue::HandedLane handed, int fd) {
  Lane& lane = lanes_[number];
  busyLanes_ |= std::uint32_t{1} << number;
  lane.ticket = handed.ticket;
  lane.fd = fd;
  lane.path = std::move(handed.path);
  // The bytes end where a read would have ended them: fewer than a chunk
  // and a block, so they start within the headroom.
  lane.end = kHeadroom + chunkSize_;
  lane.begin = lane.end - handed.pending.size();
  std::memcpy(lane.buffer + lane.begin, handed.pending.data(), handed.pending.size());
  lane.hashed = handed.hashed;
  lane.read = handed.read;
  lane.sizeAtOpen = handed.sizeAtOpen;
  lane.atEnd = false;
  lane.errorNumber = 0;
  md5_detail::SetLane(states_, number, handed.words);
}

void LaneWorker::Refill(Lane& lane) {
  // Fewer than 64 bytes are left over; they move to the end of the headroom,
  // so that the read lands on the page where the chunk starts.
  const std::size_t left = lane.Pending();
  std::memmove(lane.buffer + kHeadroom - left, lane.buffer + lane.begin, left);
  lane.begin = kHeadroom - left;
  lane.end = kHeadroom;
  while (lane.Pending() < kMd5BlockSize && !lane.atEnd) {
    const std::size_t wanted = kHeadroom + chunkSize_ - lane.end;
    const ssize_t result = ReadPart(lane.fd, lane.buffer + lane.end, wanted);
    if (result < 0 || lane.read + static_cast<std::uint64_t>(result) >
                          lane.sizeAtOpen + ReadingBound(lane.sizeAtOpen)) {
      // The file is not read whole: no digest of the part read stands for it.
      lane.errorNumber = result < 0 ? errno : kFileNeverEnds;
      lane.atEnd = true;
      return;
    }
    const auto got = static_cast<std::size_t>(result);
    lane.end += got;
    lane.read += got;
    bytesRead_ += got;
    // A read that returns less than asked and reaches the size the file had
    // when it was opened has met the end: the read of nothing that would
    // confirm it is saved, one system call of the four or five a small file
    // costs. Files whose size says nothing (those under /proc give 0) are
    // read until a read returns nothing.
    lane.atEnd = got == 0 || (got < wanted && lane.read == lane.sizeAtOpen);
  }
}

void LaneWorker::Finish(Lane& lane, std::size_t number) {
  if (lane.errorNumber != 0) {
    FileDigestResult failed;
    failed.errorNumber = lane.errorNumber;
    finished_.push_back({lane.ticket, std::move(failed)});
    Release(lane, number);
    return;
  }
  std::uint32_t words[4];
  md5_detail::GetLane(states_, number, words);
  MD5_CTX context;
  MD5Resume(&context, words, lane.hashed);
  MD5Update(&context, lane.buffer + lane.begin, lane.Pending());
  FileDigestResult result;
  MD5Final(result.digest.data(), &context);
  result.opened = true;
  result.bytes = lane.hashed + lane.Pending();
  finished_.push_back({lane.ticket, std::move(result)});
  Release(lane, number);
}

void LaneWorker::Release(Lane& lane, std::size_t number) {
  if (lane.fd >= 0) ::close(lane.fd);
  lane.fd = -1;
  busyLanes_ &= ~(std::uint32_t{1} << number);
}

void LaneWorker::HashAlone(Lane& lane, std::size_t number) {
  const std::size_t bytes = lane.Pending() / kMd5BlockSize * kMd5BlockSize;
  std::uint32_t words[4];
  md5_detail::GetLane(states_, number, words);
  // Whole blocks only, so the chaining words are the whole state of the
  // stream and the single-stream compression function takes them as they are.
  md5_detail::TransformBlocks(words, lane.buffer + lane.begin, bytes / kMd5BlockSize);
  md5_detail::SetLane(states_, number, words);
  lane.begin += bytes;
  lane.hashed += bytes;
}

void LaneWorker::HashPair() {
  const auto first = static_cast<std::size_t>(std::countr_zero(busyLanes_));
  const auto second = static_cast<std::size_t>(31 - std::countl_zero(busyLanes_));
  Lane& one = lanes_[first];
  Lane& other = lanes_[second];
  const std::size_t blocks = std::min(one.Pending(), other.Pending()) / kMd5BlockSize;
  std::uint32_t words[4], words2[4];
  md5_detail::GetLane(states_, first, words);
  md5_detail::GetLane(states_, second, words2);
  md5_detail::TransformBlockPairs(words, one.buffer + one.begin, words2, other.buffer + other.begin, blocks);
  md5_detail::SetLane(states_, first, words);
  md5_detail::SetLane(states_, second, words2);
  for (Lane* lane : {&one, &other}) {
    lane->begin += blocks * kMd5BlockSize;
    lane->hashed += blocks * kMd5BlockSize;
  }
}

void LaneWorker::GatherInto(std::size_t lanes) {
  for (std::uint32_t outside = busyLanes_ & ~LowBits(lanes); outside != 0; outside &= outside - 1) {
    const auto from = static_cast<std::size_t>(std::countr_zero(outside));
    const auto to = static_cast<std::size_t>(std::countr_one(busyLanes_));
    // The lanes trade buffers with their files; the chaining words move.
    std::swap(lanes_[to], lanes_[from]);
    std::uint32_t words[4];
    md5_detail::GetLane(states_, from, words);
    md5_detail::SetLane(states_, to, words);
    busyLanes_ ^= (std::uint32_t{1} << from) | (std::uint32_t{1} << to);
  }
}

void LaneWorker::HashSideBySide(std::size_t busy, std::size_t lanes, md5_detail::LaneTransform transform) {
  std::size_t blocks = SIZE_MAX;
  const unsigned char* data[md5_detail::kMaxLanes];
  ForEachBusyLane([&](const Lane& lane, std::size_t number) {
    blocks = std::min(blocks, lane.Pending() / kMd5BlockSize);
    data[number] = lane.buffer + lane.begin;
  });
  // An idle lane hashes a busy lane's data into a state nobody reads.
  const unsigned char* anyData = data[std::countr_zero(busyLanes_)];
  for (std::uint32_t idle = ~busyLanes_ & LowBits(lanes); idle != 0; idle &= idle - 1)
    data[std::countr_zero(idle)] = anyData;
  transform(states_, data, blocks);
  idleBlocks_ += blocks * (lanes - busy);
  ForEachBusyLane([&](Lane& lane, std::size_t) {
    lane.begin += blocks * kMd5BlockSize;
    lane.hashed += blocks * kMd5BlockSize;
  });
}

}  // namespace provendex::parallel_detail
