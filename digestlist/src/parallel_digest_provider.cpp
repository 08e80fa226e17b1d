#include "provendex/parallel_digest_provider.h"

namespace provendex {

ParallelDigestProvider::ParallelDigestProvider() : ParallelDigestProvider(ParallelDigest::Limits{}) {}

ParallelDigestProvider::ParallelDigestProvider(const ParallelDigest::Limits& limits) : engine_(limits) {}

ParallelDigestProvider::~ParallelDigestProvider() = default;

void ParallelDigestProvider::Expect(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) ++queued_[path];
  engine_.Push(paths);
  filesQueued_.fetch_add(paths.size(), std::memory_order_relaxed);
}

bool ParallelDigestProvider::Digest(const std::string& path, std::string& digestText) {
  filesDone_.fetch_add(1, std::memory_order_relaxed);
  if (queued_.find(path) == queued_.end()) {
    // A path not announced while others are queued is digested at once.
    if (!engine_.Empty()) return DigestNow(path, digestText);
    // Alone in the queue it is read by the workers like any announced path,
    // and a large file keeps the window answering.
    engine_.Push(path);
    return TakeFrontResult(digestText);
  }

  // Paths announced before this one and never asked for are not wanted.
  while (engine_.FrontPath() != path) DropFront();
  if (--queued_[path] == 0) queued_.erase(path);
  filesQueued_.fetch_sub(1, std::memory_order_relaxed);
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
  const std::string& front = engine_.FrontPath();
  const auto found = queued_.find(front);
  if (--found->second == 0) queued_.erase(found);
  engine_.DropFront();
  filesQueued_.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace provendex
