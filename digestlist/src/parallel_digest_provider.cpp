#include "provendex/parallel_digest_provider.h"

#include <functional>

namespace provendex {

ParallelDigestProvider::ParallelDigestProvider() : ParallelDigestProvider(ParallelDigest::Limits{}) {}

ParallelDigestProvider::ParallelDigestProvider(const ParallelDigest::Limits& limits) : engine_(limits) {}

ParallelDigestProvider::~ParallelDigestProvider() = default;

std::uint64_t ParallelDigestProvider::HashOf(const std::string& path) { return std::hash<std::string>{}(path); }

bool ParallelDigestProvider::Expects(const std::string& path) const {
  if (engine_.Empty()) return false;
  return engine_.FrontPath() == path || queued_.contains(HashOf(path));
}

void ParallelDigestProvider::Expect(const std::vector<std::string>& paths) {
  queued_.reserve(queued_.size() + paths.size());
  for (const std::string& path : paths) ++queued_[HashOf(path)];
  engine_.Push(paths);
  filesQueued_.fetch_add(paths.size(), std::memory_order_relaxed);
}

void ParallelDigestProvider::NoteLeftQueue(const std::string& path) {
  const auto found = queued_.find(HashOf(path));
  if (found == queued_.end()) return;  // pushed alone, never announced
  if (--found->second == 0) queued_.erase(found);
  filesQueued_.fetch_sub(1, std::memory_order_relaxed);
}

bool ParallelDigestProvider::Digest(const std::string& path, std::string& digestText) {
  filesDone_.fetch_add(1, std::memory_order_relaxed);
  // The usual case: the path asked for is the next one announced.
  if (!engine_.Empty() && engine_.FrontPath() == path) {
    NoteLeftQueue(path);
    return TakeFrontResult(digestText);
  }
  if (queued_.contains(HashOf(path))) {
    // Paths announced before this one and never asked for are not wanted.
    while (!engine_.Empty() && engine_.FrontPath() != path) DropFront();
    if (!engine_.Empty()) {
      NoteLeftQueue(path);
      return TakeFrontResult(digestText);
    }
    // Only another path with the same hash was queued.
  }
  if (!engine_.Empty()) return DigestNow(path, digestText);
  // Alone in the queue it is read by the workers like any announced path,
  // and a large file keeps the window answering.
  engine_.Push(path);
  return TakeFrontResult(digestText);
}

bool ParallelDigestProvider::TakeFrontResult(std::string& digestText) {
  // A large file keeps its caller waiting: let the caller's window breathe.
  constexpr std::chrono::milliseconds kWaitingHookInterval{100};
  while (!engine_.WaitForFront(kWaitingHookInterval)) {
    if (waitingHook_ && !waitingHook_()) {
      engine_.DropFront();  // no longer wanted: reading it stops
      return false;
    }
  }
  FileDigestResult result = engine_.TakeFront();
  if (!result.opened) return false;
  bytesDigested_ += result.bytes;
  digestText = std::move(result.digestText);
  return true;
}

void ParallelDigestProvider::Reset() {
  engine_.Clear();
  queued_.clear();
  filesQueued_.store(0, std::memory_order_relaxed);
}

DigestProgress ParallelDigestProvider::Progress() const {
  DigestProgress progress;
  progress.filesDone = filesDone_.load(std::memory_order_relaxed);
  progress.filesQueued = filesQueued_.load(std::memory_order_relaxed);
  progress.bytesRead = engine_.BytesRead();
  return progress;
}

void ParallelDigestProvider::DropFront() {
  NoteLeftQueue(engine_.FrontPath());
  engine_.DropFront();
}

}  // namespace provendex
