/*
 * Digests files on worker engines, one engine per algorithm, made when that algorithm is first
 * chosen. Expect queues announced paths, and Digest then takes results from the front of the
 * queue, skipping paths that were passed over. Beside each engine's queue stand the hashes of its
 * paths, in order and counted, so a lookup needs no walk through the queue. Both records must
 * change together with the engine's queue, or later lookups and removals go wrong.
 */
#include "provendex/parallel_digest_provider.h"

#include <cerrno>
#include <utility>

#include "hash_counts.h"
#include "provendex/text_hash.h"

namespace provendex {

ParallelDigestProvider::ParallelDigestProvider() : ParallelDigestProvider(ParallelDigest::Limits{}) {}

ParallelDigestProvider::ParallelDigestProvider(const ParallelDigest::Limits& limits)
    : limits_(limits) {
  // Sets kind_ and engine_, which the other methods use without a null check.
  SetAlgorithm(DigestAlgorithm::Md5);
}

void ParallelDigestProvider::SetAlgorithm(DigestAlgorithm algorithm) {
  const auto kind = static_cast<std::size_t>(algorithm);
  Kind& chosen = kinds_[kind];
  if (!chosen.engine) {
    chosen.engine = std::make_unique<ParallelDigest>(algorithm, limits_);
    chosen.queuedCounts = std::make_unique<HashCounts>();
    // Published only once built: the release pairs with the acquire in BytesReadSoFar, so a thread
    // that sees the pointer sees a finished engine.
    enginesMade_[kind].store(chosen.engine.get(), std::memory_order_release);
  }
  kind_ = &chosen;
  engine_ = chosen.engine.get();
  DigestProvider::SetAlgorithm(algorithm);
}

std::uint64_t ParallelDigestProvider::BytesReadSoFar() const {
  std::uint64_t bytes = 0;
  for (const auto& made : enginesMade_) {
    if (const ParallelDigest* engine = made.load(std::memory_order_acquire)) bytes += engine->BytesRead();
  }
  return bytes;
}

ParallelDigestProvider::~ParallelDigestProvider() = default;

std::uint64_t ParallelDigestProvider::HashOf(const std::string& path) { return TextHash(path); }

bool ParallelDigestProvider::Expects(const std::string& path) const {
  if (engine_->Empty()) return false;
  return engine_->FrontPath() == path || Queued(path);
}

// Compares hashes only, so another path with the same hash also gives true; Digest copes with
// that.
bool ParallelDigestProvider::Queued(const std::string& path) const {
  return kind_->queuedCounts->Contains(HashOf(path));
}

void ParallelDigestProvider::Expect(std::vector<std::string> paths) {
  for (const std::string& path : paths) {
    const std::uint64_t hash = HashOf(path);
    kind_->queuedInOrder.push_back({hash, true});
    kind_->queuedCounts->Add(hash);
  }
  // Counted before the move below, which may leave `paths` empty.
  filesQueued_.fetch_add(paths.size(), std::memory_order_relaxed);
  engine_->Push(std::move(paths));
}

void ParallelDigestProvider::NoteFrontLeft() {
  const QueuedPath front = kind_->queuedInOrder.front();
  kind_->queuedInOrder.pop_front();
  kind_->queuedCounts->Remove(front.hash);
  // A path that Digest queued itself was never added to filesQueued_, so it is not subtracted
  // either.
  if (front.announced) filesQueued_.fetch_sub(1, std::memory_order_relaxed);
}

// With A, B and C announced and C asked for, A and B are dropped, filesQueued_ goes from 3 to 1,
// and taking C's result brings it to 0.
bool ParallelDigestProvider::Digest(const std::string& path, std::string& digestText) {
  filesDone_.fetch_add(1, std::memory_order_relaxed);
  // The usual case: the path asked for is the next one announced.
  if (!engine_->Empty() && engine_->FrontPath() == path) return TakeFrontResult(digestText);
  if (!engine_->Empty() && Queued(path)) {
    // Paths announced before this one and never asked for are not wanted.
    while (!engine_->Empty() && engine_->FrontPath() != path) DropFront();
    if (!engine_->Empty()) return TakeFrontResult(digestText);
    // Only another path with the same hash was queued.
  }
  // Not queued while others are: digested apart, so the announced files keep their places.
  if (!engine_->Empty()) return DigestNow(path, digestText);
  // Alone in the queue it is read by the workers like any announced path,
  // and a large file keeps the window answering.
  kind_->queuedInOrder.push_back({HashOf(path), false});
  kind_->queuedCounts->Add(kind_->queuedInOrder.back().hash);
  engine_->Push(path);
  return TakeFrontResult(digestText);
}

bool ParallelDigestProvider::TakeFrontResult(std::string& digestText) {
  // A large file keeps its caller waiting: let the caller's window breathe.
  constexpr std::chrono::milliseconds kWaitingHookInterval{100};
  FileDigestResult result;
  while (!engine_->TakeFrontWithin(kWaitingHookInterval, result)) {
    if (waitingHook_ && !waitingHook_()) {
      DropFront();  // no longer wanted: reading it stops
      lastErrorNumber_ = ECANCELED;
      return false;
    }
  }
  NoteFrontLeft();
  lastErrorNumber_ = result.errorNumber;
  if (!result.opened) return false;
  bytesDigested_ += result.bytes;
  digestText = result.Text();
  return true;
}

void ParallelDigestProvider::Reset() {
  // Engines of algorithms chosen earlier may still hold queued paths, and filesQueued_ counts
  // those too.
  for (Kind& kind : kinds_) {
    if (!kind.engine) continue;
    kind.engine->Clear();
    kind.queuedInOrder.clear();
    kind.queuedCounts->Clear();
  }
  filesQueued_.store(0, std::memory_order_relaxed);
}

DigestProgress ParallelDigestProvider::Progress() const {
  DigestProgress progress;
  progress.filesDone = filesDone_.load(std::memory_order_relaxed);
  progress.filesQueued = filesQueued_.load(std::memory_order_relaxed);
  progress.bytesRead = BytesReadSoFar();
  return progress;
}

void ParallelDigestProvider::DropFront() {
  NoteFrontLeft();
  engine_->DropFront();
}

}  // namespace provendex
