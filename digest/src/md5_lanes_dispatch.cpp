// Lane bookkeeping shared by every kernel, and the choice, made once, of the
// kernel for this machine.
#include <cstdlib>
#include <cstring>

#include "md5_lanes_x86.h"

namespace provendex::md5_detail {
namespace {

// PROVENDEX_PORTABLE_MD5=1 keeps the portable lane kernel whatever the
// processor. (The single-stream transform has one form only, in standard C++.)
bool PortableForced() {
  const char* value = std::getenv("PROVENDEX_PORTABLE_MD5");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

LaneKernel Choose() {
  const std::vector<LaneKernel> usable = UsableLaneKernels();
  if (PortableForced()) return usable.front();
  return usable.back();
}

}  // namespace

void InitLane(LaneStates& states, std::size_t lane) {
  states.a[lane] = 0x67452301;
  states.b[lane] = 0xefcdab89;
  states.c[lane] = 0x98badcfe;
  states.d[lane] = 0x10325476;
}

void GetLane(const LaneStates& states, std::size_t lane, std::uint32_t words[4]) {
  words[0] = states.a[lane];
  words[1] = states.b[lane];
  words[2] = states.c[lane];
  words[3] = states.d[lane];
}

void SetLane(LaneStates& states, std::size_t lane, const std::uint32_t words[4]) {
  states.a[lane] = words[0];
  states.b[lane] = words[1];
  states.c[lane] = words[2];
  states.d[lane] = words[3];
}

std::vector<LaneKernel> UsableLaneKernels() {
  std::vector<LaneKernel> kernels{PortableLaneKernel()};
#if PROVENDEX_HAVE_X86_LANE_KERNELS
  if (__builtin_cpu_supports("avx2")) kernels.push_back(Avx2LaneKernel());
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
    kernels.push_back(Avx512LaneKernel());
#endif
  return kernels;
}

const LaneKernel& SelectedLaneKernel() {
  static const LaneKernel selected = Choose();
  return selected;
}

}  // namespace provendex::md5_detail
