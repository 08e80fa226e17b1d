#include "parallel_job_queue.h"

#include <algorithm>
#include <utility>

namespace provendex::parallel_detail {

JobQueue::JobQueue(const ParallelDigest::Limits& limits) : limits_(limits) {}

JobQueue::~JobQueue() { DropHandedLanesLocked(); }

void JobQueue::Push(std::string path) {
  const std::lock_guard lock(mutex_);
  entries_.emplace_back().path = std::move(path);
  WakeWorkersLocked();
}

void JobQueue::Push(std::vector<std::string> paths) {
  if (paths.empty()) return;
  const std::lock_guard lock(mutex_);
  for (std::string& path : paths) entries_.emplace_back().path = std::move(path);
  WakeWorkersLocked();
}

// No lock is needed, and the reference stays valid: only the caller's thread
// adds or removes entries, and it is the thread that reads here. Workers
// change an entry's result and flag, never its path, and only copy the path;
// a worker reading the queue while the caller reads it is a read beside a
// read. Appending to a deque keeps references to its elements valid, and
// only removing the front entry (TakeFront, DropFront, Clear) ends this one.
const std::string& JobQueue::FrontPath() const { return entries_[taken_].path; }

FileDigestResult JobQueue::TakeFront() {
  FileDigestResult result;
  while (!TakeFrontWithin(std::chrono::hours(1), result)) {
  }
  return result;
}

bool JobQueue::TakeFrontWithin(std::chrono::milliseconds timeout, FileDigestResult& result) {
  if (TakeReadyResult(result)) return true;
  {
    std::unique_lock lock(mutex_);
    SettleTakenLocked();
    if (readyAhead_ == 0) {
      callerWaiting_ = true;
      const bool ready = resultReady_.wait_for(lock, timeout, [this] { return entries_.front().done; });
      callerWaiting_ = false;
      if (!ready) return false;
      SettleTakenLocked();
    }
  }
  return TakeReadyResult(result);
}

bool JobQueue::TakeReadyResult(FileDigestResult& result) {
  if (readyAhead_ == 0) return false;
  result = std::move(entries_[taken_].result);
  ++taken_;
  --readyAhead_;
  return true;
}

void JobQueue::SettleTakenLocked() {
  for (; taken_ > 0; --taken_) RemoveFrontLocked();
  // A run no longer than a quarter of the room ahead: the workers held back
  // by the limits wake while the caller is still busy with this one.
  const std::size_t most = std::max<std::size_t>(1, limits_.filesAhead / 4);
  readyAhead_ = 0;
  while (readyAhead_ < most && readyAhead_ < entries_.size() && entries_[readyAhead_].done) ++readyAhead_;
}

void JobQueue::DropFront() {
  const std::lock_guard lock(mutex_);
  SettleTakenLocked();
  RemoveFrontLocked();
  if (readyAhead_ > 0) --readyAhead_;
}

void JobQueue::Clear() {
  const std::lock_guard lock(mutex_);
  frontTicket_.store(frontTicket_.load() + entries_.size(), std::memory_order_relaxed);
  nextToStart_ = frontTicket_.load();
  entries_.clear();
  taken_ = readyAhead_ = 0;
  bytesAhead_ = 0;
  DropHandedLanesLocked();
}

void JobQueue::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  DropHandedLanesLocked();
  workAvailable_.notify_all();
}

void JobQueue::HandOver(HandedLane lane) {
  const std::lock_guard lock(mutex_);
  if (stopped_) {
    lane.answer->store(HandedLane::kRefused, std::memory_order_release);
    return;
  }
  handed_.push_back(std::move(lane));
  lanesHanded_.store(static_cast<int>(handed_.size()), std::memory_order_relaxed);
  lanesHandedOver_.fetch_add(1, std::memory_order_relaxed);
  workAvailable_.notify_one();
}

void JobQueue::DropHandedLanesLocked() {
  for (const HandedLane& lane : handed_) lane.answer->store(HandedLane::kRefused, std::memory_order_release);
  handed_.clear();
  lanesHanded_.store(0, std::memory_order_relaxed);
}

bool JobQueue::Exchange(std::vector<Finished>& finished, std::uint64_t bytesRead, std::size_t wanted,
                        bool wait, std::vector<Job>& jobs, std::vector<HandedLane>* handed) {
  bytesRead_.fetch_add(bytesRead, std::memory_order_relaxed);
  filesDigested_.fetch_add(finished.size(), std::memory_order_relaxed);
  std::unique_lock lock(mutex_);
  bool frontDone = false;
  for (Finished& done : finished) {
    const std::uint64_t front = frontTicket_.load(std::memory_order_relaxed);
    if (done.ticket < front) continue;  // dropped meanwhile
    Entry& entry = entries_[done.ticket - front];
    bytesAhead_ += done.result.bytes;
    entry.result = std::move(done.result);
    entry.done = true;
    frontDone = frontDone || done.ticket == front;
  }
  finished.clear();
  if (frontDone && callerWaiting_) resultReady_.notify_one();

  if (wait) {
    ++waitingWorkers_;
    idleWorkers_.store(waitingWorkers_, std::memory_order_relaxed);
    workAvailable_.wait(lock, [&] { return stopped_ || CanStartLocked() || (handed && !handed_.empty()); });
    --waitingWorkers_;
    idleWorkers_.store(waitingWorkers_, std::memory_order_relaxed);
  }
  if (stopped_) return false;
  // A lane is handed over for a worker that waits: another takes it only
  // when none does, so that the one who handed it over does not take it
  // back before the waiting one wakes.
  for (; handed && wanted > 0 && !handed_.empty() && (wait || waitingWorkers_ == 0); --wanted) {
    handed->push_back(std::move(handed_.front()));
    handed_.pop_front();
    lanesHanded_.store(static_cast<int>(handed_.size()), std::memory_order_relaxed);
  }
  for (; wanted > 0 && CanStartLocked(); --wanted) {
    const std::uint64_t ticket = nextToStart_++;
    jobs.push_back(Job{ticket, entries_[ticket - frontTicket_].path});
  }
  // Another worker may be asleep while paths are left to start.
  if (waitingWorkers_ > 0 && CanStartLocked()) workAvailable_.notify_one();
  return true;
}

bool JobQueue::CanStartLocked() const {
  const std::uint64_t front = frontTicket_.load(std::memory_order_relaxed);
  const std::uint64_t started = nextToStart_ - front;  // started and not yet taken
  if (started >= entries_.size()) return false;
  // The oldest path may always start, whatever the limits say.
  return started == 0 || (started < limits_.filesAhead && bytesAhead_ < limits_.bytesAhead);
}

void JobQueue::RemoveFrontLocked() {
  if (entries_.front().done) bytesAhead_ -= entries_.front().result.bytes;
  entries_.pop_front();
  frontTicket_.store(frontTicket_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  nextToStart_ = std::max(nextToStart_, frontTicket_.load(std::memory_order_relaxed));
  // Workers held back by the limits wake once a quarter of the room ahead
  // is free again, not for every result taken: a caller slower than the
  // workers would otherwise wake one, for one file, after each result.
  if (waitingWorkers_ > 0 && CanStartLocked() && RoomForABatchLocked()) workAvailable_.notify_one();
}

bool JobQueue::RoomForABatchLocked() const {
  const std::uint64_t started = nextToStart_ - frontTicket_.load(std::memory_order_relaxed);
  if (started == 0) return true;  // the caller may be waiting for the oldest path
  const std::uint64_t filesRoom = limits_.filesAhead - std::min<std::uint64_t>(started, limits_.filesAhead);
  const std::uint64_t bytesRoom = limits_.bytesAhead - std::min(bytesAhead_, limits_.bytesAhead);
  return filesRoom >= std::max<std::size_t>(1, limits_.filesAhead / 4) &&
         bytesRoom >= std::max<std::uint64_t>(1, limits_.bytesAhead / 4);
}

void JobQueue::WakeWorkersLocked() {
  if (waitingWorkers_ > 0 && CanStartLocked()) workAvailable_.notify_one();
}

}  // namespace provendex::parallel_detail
