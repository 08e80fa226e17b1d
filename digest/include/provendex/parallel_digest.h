// Digests of many files computed ahead, on one worker thread per core, many
// files side by side in the SIMD lanes of each worker. Paths go into a queue;
// the workers digest them in queue order, a bounded distance ahead of the
// caller, who takes the results one by one in the same order.
//
// Each result is what FileDigest (FileDigestOf for a kind other than MD5)
// gives for the file as it was when it was read. Only MD5 has lane kernels;
// for any other kind each worker reads one file at a time through libcrypto,
// so files are still digested on every core. Memory for file data is fixed: lanes x chunkSize per worker (32 x
// 128 KiB = 4 MiB with AVX-512), whatever the sizes and the number of the files; the queue
// holds one path per file pushed and not yet taken.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "provendex/digest_algorithm.h"
#include "provendex/file_digest.h"
#include "provendex/md5.h"

namespace provendex {

namespace parallel_detail {
class JobQueue;
}

// What digesting one file gave: what FileDigest gives, and the bytes read.
// The digest is held in place, not on the heap: results are made on the
// workers' threads and taken on the caller's, and memory allocated on one
// thread and freed on another costs both of them a lock.
struct FileDigestResult {
  // false: the file could not be opened or read whole, as FileDigest's false
  bool opened = false;
  int errorNumber = 0;  // why not, as FileDigest gives it
  // The first `digestSize` bytes are the digest: 16 for MD5.
  std::array<unsigned char, kMaxDigestSize> digest{};
  std::size_t digestSize = kMd5DigestSize;
  std::uint64_t bytes = 0;  // bytes read and digested
  // The digest in lower-case hexadecimal digits (32 for MD5); empty when not
  // opened.
  std::string Text() const { return opened ? DigestText(digest.data(), digestSize) : std::string(); }
};

class ParallelDigest {
 public:
  struct Limits {
    unsigned workers = 0;  // worker threads; 0 means one per core
    // How far the workers may run ahead of the caller: queued files started
    // but not yet taken, and bytes of results not yet taken. While a large
    // file at the front is hashed in one lane, the other lanes go on with
    // the files behind it only as far as these allow; once they stop, the
    // large file is hashed alone. Checking the package manager's lists (a
    // few files of 100 MB among 119,000 small ones), 4,096 files and 256 MiB
    // left 18 % of the processor time in single-lane hashing, these 9 %.
    std::size_t filesAhead = 32768;
    std::uint64_t bytesAhead = std::uint64_t{1} << 30;
    // Bytes read per lane at a time. The lanes' buffers together stay within
    // a few times a core's second-level cache (16 lanes: 2 MiB), so that the
    // data the system copies in is still near when the lanes hash it, while
    // a large file takes few reads: on a machine where a system call costs
    // some microseconds, 64 KiB took 12 % less processor time than 16 KiB
    // over a mixed collection of 1.6 GB, and 128 KiB took 5 % less time
    // than 64 KiB warm and 4 % less read cold, where it also spent a fifth
    // less time in the system; 256 KiB and more, no less.
    std::size_t chunkSize = 128 * 1024;
  };

  // MD5, unless a kind is given. A kind libcrypto refuses gives every file
  // the result kDigestAlgorithmUnavailable: ask DigestAlgorithmAvailable first.
  ParallelDigest();
  explicit ParallelDigest(const Limits& limits);
  explicit ParallelDigest(DigestAlgorithm algorithm);
  ParallelDigest(DigestAlgorithm algorithm, const Limits& limits);
  // Stops the workers and waits for them; pending paths are dropped.
  ~ParallelDigest();
  ParallelDigest(const ParallelDigest&) = delete;
  ParallelDigest& operator=(const ParallelDigest&) = delete;

  // --- The queue: one caller thread only ------------------------------------
  // Appends paths to the queue. Each is opened as FileDigest opens it.
  void Push(std::string path);
  void Push(std::vector<std::string> paths);
  bool Empty() const;
  std::size_t Size() const;
  // The oldest path in the queue; the queue must not be empty. The reference
  // stays valid until the caller itself takes, drops or clears that path.
  const std::string& FrontPath() const;
  // Waits for the result of the oldest path and removes it from the queue.
  // The queue must not be empty.
  FileDigestResult TakeFront();
  // Waits at most `timeout` for the result of the oldest path; when it is
  // ready, moves it into `result`, removes the path and returns true.
  bool TakeFrontWithin(std::chrono::milliseconds timeout, FileDigestResult& result);
  // Removes the oldest path without its result; reading it stops.
  void DropFront();
  // Removes every path; files being read are abandoned.
  void Clear();

  // --- Progress: any thread --------------------------------------------------
  std::uint64_t FilesDigested() const;  // results computed, taken or not
  std::uint64_t BytesRead() const;      // file bytes read so far
  // Files one worker handed to another that had nothing left to do, so that
  // the last large files are hashed on every core.
  std::uint64_t FilesHandedOver() const;

  DigestAlgorithm Algorithm() const { return algorithm_; }
  // The multi-lane kernel the workers use: "avx512 2x16", "avx2 2x8" or
  // "portable x4"; "libcrypto" for a kind other than MD5.
  const char* KernelName() const;

 private:
  void StopWorkers();

  DigestAlgorithm algorithm_;
  std::unique_ptr<parallel_detail::JobQueue> queue_;
  std::vector<std::thread> workers_;
};

}  // namespace provendex
