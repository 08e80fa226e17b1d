// The queue between the caller of ParallelDigest and its workers: paths in
// order, the results that come back, and how far ahead the workers may run.
// Internal to the digest engine.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "provendex/parallel_digest.h"

namespace provendex::parallel_detail {

class JobQueue {
 public:
  // A path handed to a worker. Tickets count every path ever pushed.
  struct Job {
    std::uint64_t ticket;
    std::string path;
  };

  explicit JobQueue(const ParallelDigest::Limits& limits);
  ~JobQueue();

  // --- Caller side -------------------------------------------------------------
  void Push(std::string path);
  void Push(std::vector<std::string> paths);
  // Size and FrontPath take no lock: only the caller's thread adds or
  // removes entries, and workers never change a path (see FrontPath).
  std::size_t Size() const { return entries_.size() - taken_; }
  const std::string& FrontPath() const;
  FileDigestResult TakeFront();
  // Waits at most `timeout` for the oldest result and, when it came, moves
  // it into `result`. One lock serves a run of results already done: the
  // entries taken are removed at the next lock (see TakeReadyResult).
  bool TakeFrontWithin(std::chrono::milliseconds timeout, FileDigestResult& result);
  void DropFront();
  void Clear();
  // Ends the workers' waits; Exchange gives nothing from now on.
  void Stop();

  // --- Worker side -------------------------------------------------------------
  // A result a worker computed, waiting to be handed to the queue.
  struct Finished {
    std::uint64_t ticket;
    FileDigestResult result;
  };
  // A file part way through one worker's lane, offered to a worker that has
  // nothing to do: everything the lane knew of it and the bytes read and not
  // yet hashed. Each worker has a descriptor table of its own, so the taker
  // opens the path again and goes on only if it finds the same file (device
  // and inode); the giver keeps its descriptor until `answer` says whether
  // the taker did, and goes on itself if not.
  struct HandedLane {
    enum Answer : int { kOpen = 0, kTaken, kRefused };
    std::uint64_t ticket = 0;
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::shared_ptr<std::atomic<int>> answer;
    std::uint32_t words[4] = {};  // the chaining words after `hashed` bytes
    std::uint64_t hashed = 0;
    std::uint64_t read = 0;
    std::uint64_t sizeAtOpen = 0;
    std::vector<unsigned char> pending;
  };
  // One visit of a worker, under one lock: hands over `finished` results
  // (the vector is emptied) and `bytesRead`, then appends to `handed` the
  // lanes other workers handed over and to `jobs` paths to digest, in queue
  // order, within the limits: `wanted` of both together at most. With
  // `wait`, blocks until there is at least one. False once the queue is
  // stopped.
  bool Exchange(std::vector<Finished>& finished, std::uint64_t bytesRead, std::size_t wanted, bool wait,
                std::vector<Job>& jobs, std::vector<HandedLane>* handed = nullptr);
  // True while a worker waits with nothing to do and no lane handed to it
  // yet: one with several files open may then hand it one. Takes no lock.
  bool WorkerWantsALane() const {
    return idleWorkers_.load(std::memory_order_relaxed) > lanesHanded_.load(std::memory_order_relaxed);
  }
  void HandOver(HandedLane lane);
  // True once the caller no longer wants the result: reading can stop.
  bool Abandoned(std::uint64_t ticket) const {
    return ticket < frontTicket_.load(std::memory_order_relaxed) || stopped_.load(std::memory_order_relaxed);
  }

  // --- Progress ----------------------------------------------------------------
  std::uint64_t FilesDigested() const { return filesDigested_.load(std::memory_order_relaxed); }
  std::uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
  // Files handed from one worker to another so far.
  std::uint64_t LanesHandedOver() const { return lanesHandedOver_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    std::string path;
    bool done = false;
    FileDigestResult result;
  };

  // Moves the oldest result out without a lock when the last lock saw it
  // done; false when none is known to be.
  bool TakeReadyResult(FileDigestResult& result);
  // Removes the entries whose results the caller took, and counts the run of
  // done entries now at the front.
  void SettleTakenLocked();
  bool CanStartLocked() const;
  // Whether the limits leave room for a batch of paths, not just one.
  bool RoomForABatchLocked() const;
  void RemoveFrontLocked();
  void WakeWorkersLocked();
  // Answers the lanes handed over and not taken: refused.
  void DropHandedLanesLocked();

  const ParallelDigest::Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable resultReady_;
  std::deque<Entry> entries_;           // entries_[i] has ticket frontTicket_ + i
  std::atomic<std::uint64_t> frontTicket_{0};
  std::uint64_t nextToStart_ = 0;       // ticket of the next path a worker takes
  std::uint64_t bytesAhead_ = 0;        // bytes of results not yet taken
  int waitingWorkers_ = 0;
  std::deque<HandedLane> handed_;
  // Mirrors of waitingWorkers_ and handed_.size() that a worker reads without
  // the lock, in every round: a stale value costs at most a round.
  std::atomic<int> idleWorkers_{0};
  std::atomic<int> lanesHanded_{0};
  std::atomic<std::uint64_t> lanesHandedOver_{0};
  // Caller's thread only. The first `taken_` entries hold results already
  // taken, the next `readyAhead_` results known done; workers never touch a
  // done entry, so the caller reads and moves them without the lock.
  std::size_t taken_ = 0;
  std::size_t readyAhead_ = 0;
  bool callerWaiting_ = false;
  std::atomic<bool> stopped_{false};
  std::atomic<std::uint64_t> filesDigested_{0};
  std::atomic<std::uint64_t> bytesRead_{0};
};

}  // namespace provendex::parallel_detail
