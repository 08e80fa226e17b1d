// The lane kernels for x86 vector units, built unless PROVENDEX_PORTABLE_ONLY
// leaves them out. Each may run only where the processor has its instruction
// set; the dispatch asks the processor first.
#pragma once

#include "provendex/internal/md5_lanes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PROVENDEX_PORTABLE_ONLY)
#define PROVENDEX_HAVE_X86_LANE_KERNELS 1
#else
#define PROVENDEX_HAVE_X86_LANE_KERNELS 0
#endif

#if PROVENDEX_HAVE_X86_LANE_KERNELS
namespace provendex::md5_detail {

// Sixteen lanes in two groups of eight; needs AVX2.
LaneKernel Avx2LaneKernel();
// Thirty-two lanes in two groups of sixteen; needs AVX-512F and AVX-512VL.
LaneKernel Avx512LaneKernel();

}  // namespace provendex::md5_detail
#endif
