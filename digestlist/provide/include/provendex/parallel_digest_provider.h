// A digest provider that computes the digests of the paths announced to it
// ahead of time, on every core, while the document still takes each result
// in its turn. A path asked for at the head of the announced queue gets the
// result computed ahead; a path not announced, asked for while nothing else
// is queued, goes through the queue as well, so that its caller is never
// left without the waiting hook while a large file is read. Only a path
// asked for out of turn, with others queued ahead of it, is digested on the
// spot, as FileDigest would.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "provendex/digest_provider.h"
#include "provendex/parallel_digest.h"

namespace provendex {

class HashCounts;

// Work done so far, readable from any thread while the document works.
struct DigestProgress {
  std::uint64_t filesDone = 0;    // digests handed to the document, error results included
  std::uint64_t filesQueued = 0;  // announced and neither handed out nor dropped
  // File bytes the workers have read, the work done ahead included (a path
  // digested on the spot is not counted).
  std::uint64_t bytesRead = 0;
};

class ParallelDigestProvider final : public DigestProvider {
 public:
  ParallelDigestProvider();
  explicit ParallelDigestProvider(const ParallelDigest::Limits& limits);
  // Stops the workers and waits for them.
  ~ParallelDigestProvider() override;

  bool Digest(const std::string& path, std::string& digestText) override;
  // Queues the paths, in order, behind those announced before.
  void Expect(std::vector<std::string> paths) override;
  bool WantsLookAhead() const override { return true; }
  bool Expects(const std::string& path) const override;
  // Drops every announced path not yet asked for, of every kind (a cancelled
  // run).
  void Reset() override;

  // Paths announced for the kind left stay queued for it, and its engine
  // goes on digesting them.
  void SetAlgorithm(DigestAlgorithm algorithm) override;

  std::uint64_t BytesReadSoFar() const override;

  DigestProgress Progress() const;
  const char* KernelName() const { return engine_->KernelName(); }

 private:
  // Waits for the result of the path at the head of the queue, calling the
  // waiting hook meanwhile, and takes it.
  bool TakeFrontResult(std::string& digestText);
  void DropFront();
  static std::uint64_t HashOf(const std::string& path);
  // Whether `path`, or another path with its hash, stands in the queue.
  bool Queued(const std::string& path) const;
  // Forgets the head of the queue, which the engine has just handed out or
  // dropped.
  void NoteFrontLeft();

  // For each path in an engine's queue, in the same order: a 64-bit hash of
  // it (no copy) and whether it was announced, not pushed alone.
  struct QueuedPath {
    std::uint64_t hash;
    bool announced;
  };
  // One engine per kind with its queue, each made when its kind is first
  // asked for and kept to the end, so that a progress display on another
  // thread always reads an engine that exists.
  struct Kind {
    std::unique_ptr<ParallelDigest> engine;
    std::deque<QueuedPath> queuedInOrder;
    // How many times each hash stands in the queue, so that a path not
    // announced is known at once without a search. Two paths with one hash
    // only cost a wasted look.
    std::unique_ptr<HashCounts> queuedCounts;
  };
  static constexpr std::size_t kKinds = static_cast<std::size_t>(DigestAlgorithm::Blake2b512) + 1;
  const ParallelDigest::Limits limits_;
  std::array<Kind, kKinds> kinds_;
  std::array<std::atomic<const ParallelDigest*>, kKinds> enginesMade_{};
  // The current kind's.
  Kind* kind_ = nullptr;
  ParallelDigest* engine_ = nullptr;
  std::atomic<std::uint64_t> filesDone_{0};
  std::atomic<std::uint64_t> filesQueued_{0};
};

}  // namespace provendex
