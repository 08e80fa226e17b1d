#include "parallel_stream_worker.h"

#include <fcntl.h>

#include <cerrno>

#include "provendex/internal/private_descriptors.h"
#include "provendex/internal/regular_file.h"
#include "read_whole_file.h"

namespace provendex::parallel_detail {
namespace {

// From this size on the system is asked for sequential read-ahead, as the
// lane workers ask it.
constexpr off_t kSequentialAdviceSize = 1 << 20;

// Bytes read between two reports of progress: a visit to the queue's lock
// for every 4 MiB is nothing next to hashing them.
constexpr std::uint64_t kProgressBytes = std::uint64_t{4} << 20;

}  // namespace

StreamWorker::StreamWorker(JobQueue& queue, DigestAlgorithm algorithm)
    : queue_(queue), digest_(algorithm), buffer_(NewPageAlignedBuffer(kReadBufferSize)) {}

void StreamWorker::Run() {
  TakePrivateDescriptorTable();
  for (;;) {
    // One visit hands over the last result and takes the next path: files of
    // any size then spread evenly over the workers.
    if (!queue_.Exchange(finished_, bytesRead_, 1, true, jobs_)) return;
    bytesRead_ = 0;
    for (const JobQueue::Job& job : jobs_) finished_.push_back({job.ticket, Digest(job)});
    jobs_.clear();
  }
}

bool StreamWorker::ReportProgress() {
  std::vector<JobQueue::Finished> none;
  std::vector<JobQueue::Job> noJobs;
  const bool running = queue_.Exchange(none, bytesRead_, 0, false, noJobs);
  bytesRead_ = 0;
  return running;
}

FileDigestResult StreamWorker::Digest(const JobQueue::Job& job) {
  FileDigestResult result;
  result.digestSize = AlgorithmDigestSize(digest_.Algorithm());
  if (!digest_.Available()) {
    result.errorNumber = kDigestAlgorithmUnavailable;
    return result;
  }
  off_t size = 0;
  const FileDescriptor file(OpenRegularFile(job.path, &size));
  if (file.get() < 0) {
    result.errorNumber = errno;
    return result;
  }
  if (size > kSequentialAdviceSize) ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::uint64_t digested = 0;
  result.errorNumber = ReadWholeFile(
      file.get(), static_cast<std::uint64_t>(size), buffer_.get(), kReadBufferSize,
      [&](const unsigned char* bytes, std::size_t length) {
        digest_.Update(bytes, length);
        digested += length;
        bytesRead_ += length;
        if (bytesRead_ >= kProgressBytes && !ReportProgress()) return false;
        return !queue_.Abandoned(job.ticket);
      });
  if (result.errorNumber != 0) {
    // No digest of the part read stands for the file.
    digest_.Restart();
    return result;
  }
  result.opened = digest_.Finish(result.digest.data());
  if (result.opened) {
    result.bytes = digested;
  } else {
    result.errorNumber = kDigestAlgorithmUnavailable;
  }
  return result;
}

}  // namespace provendex::parallel_detail
