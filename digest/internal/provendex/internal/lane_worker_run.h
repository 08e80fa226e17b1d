// One worker of the parallel engine, run with a kernel the caller chooses.
// The engine itself always takes the kernel chosen for this machine; tests
// and benchmarks use this to put every usable kernel through the worker that
// schedules files into its lanes. Internal to the digest engine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "provendex/internal/md5_lanes.h"
#include "provendex/parallel_digest.h"

namespace provendex::parallel_detail {

// Digests `paths` on a single lane worker that uses `kernel` and reads at most
// `chunkSize` bytes per lane at a time; returns one result per path, in order.
std::vector<FileDigestResult> DigestOnOneWorker(const md5_detail::LaneKernel& kernel,
                                                const std::vector<std::string>& paths, std::size_t chunkSize);

}  // namespace provendex::parallel_detail
