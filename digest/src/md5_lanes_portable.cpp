// Four streams of MD5 side by side in standard C++. One stream is bound by its
// chain of dependent additions; four independent chains keep the processor's
// integer units busy.
#include <bit>
#include <cstring>

#include "md5_blocks.h"
#include "provendex/internal/md5_lanes.h"
#include "md5_lanes_steps.h"

namespace provendex::md5_detail {
namespace {

constexpr std::size_t kLanes = 4;

// Left as four scalar chains, the steps run about 1.7 times as fast as GCC's
// vectors of the baseline instruction set make them, which have no rotate.
#if defined(__GNUC__) && !defined(__clang__)
#define PROVENDEX_SCALAR_CHAINS __attribute__((optimize("no-tree-vectorize")))
#else
#define PROVENDEX_SCALAR_CHAINS
#endif

struct Words {
  std::uint32_t lane[kLanes];
};

inline std::uint32_t F(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return d ^ (b & (c ^ d)); }
inline std::uint32_t G(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return (b & d) | (c & ~d); }
inline std::uint32_t H(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
inline std::uint32_t I(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return c ^ (b | ~d); }

template <int S, std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(Words& a, const Words& b, const Words& c, const Words& d, const Words& x,
                 std::uint32_t t) {
  for (std::size_t l = 0; l < kLanes; ++l)
    a.lane[l] = b.lane[l] + std::rotl(a.lane[l] + Fn(b.lane[l], c.lane[l], d.lane[l]) + x.lane[l] + t, S);
}

PROVENDEX_SCALAR_CHAINS void TransformLanes(LaneStates& states, const unsigned char* const data[],
                                            std::size_t blocks) {
  Words a, b, c, d;
  std::memcpy(a.lane, states.a, sizeof a.lane);
  std::memcpy(b.lane, states.b, sizeof b.lane);
  std::memcpy(c.lane, states.c, sizeof c.lane);
  std::memcpy(d.lane, states.d, sizeof d.lane);

  for (std::size_t block = 0; block < blocks; ++block) {
    Words x[16];
    for (std::size_t l = 0; l < kLanes; ++l) {
      const unsigned char* input = data[l] + 64 * block;
      for (int w = 0; w < 16; ++w) x[w].lane[l] = LoadWord(input, w);
    }
    const Words aa = a, bb = b, cc = c, dd = d;

#define STEP(n, fn, first, second, third, fourth, word, s, t) \
  Step<s, fn>(first, second, third, fourth, x[word], t);
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP

    for (std::size_t l = 0; l < kLanes; ++l) {
      a.lane[l] += aa.lane[l];
      b.lane[l] += bb.lane[l];
      c.lane[l] += cc.lane[l];
      d.lane[l] += dd.lane[l];
    }
  }

  std::memcpy(states.a, a.lane, sizeof a.lane);
  std::memcpy(states.b, b.lane, sizeof b.lane);
  std::memcpy(states.c, c.lane, sizeof c.lane);
  std::memcpy(states.d, d.lane, sizeof d.lane);
}

}  // namespace

LaneKernel PortableLaneKernel() {
  // A pass costs about what 1.7 single-stream blocks cost: from two streams
  // on, the lanes win.
  return {"portable x4", kLanes, 2, TransformLanes};
}

}  // namespace provendex::md5_detail
