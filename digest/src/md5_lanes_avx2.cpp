// Sixteen streams of MD5 side by side in the 32-bit lanes of AVX2 registers,
// eight to a register. AVX2 has neither three-input logic nor rotates, so F, G, H and I take two
// or three instructions and a rotate takes three.
#include "md5_lanes_x86.h"

#if PROVENDEX_HAVE_X86_LANE_KERNELS

#include <immintrin.h>

#include "md5_lanes_steps.h"

#define PROVENDEX_AVX2_TARGET __attribute__((target("avx2")))

namespace provendex::md5_detail {
namespace {

// Two groups of eight lanes, interleaved: one group's chain of dependent
// instructions leaves most of the vector units idle.
constexpr std::size_t kGroupLanes = 8;
constexpr std::size_t kLanes = 2 * kGroupLanes;

PROVENDEX_AVX2_TARGET inline __m256i F(__m256i b, __m256i c, __m256i d) {
  return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
}
// (b & d) | (c & ~d): the two terms share no bit.
PROVENDEX_AVX2_TARGET inline __m256i G(__m256i b, __m256i c, __m256i d) {
  return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c));
}
PROVENDEX_AVX2_TARGET inline __m256i H(__m256i b, __m256i c, __m256i d) {
  return _mm256_xor_si256(b, _mm256_xor_si256(c, d));
}
PROVENDEX_AVX2_TARGET inline __m256i I(__m256i b, __m256i c, __m256i d) {
  return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}

template <int S>
PROVENDEX_AVX2_TARGET inline __m256i Rotl(__m256i v) {
  return _mm256_or_si256(_mm256_slli_epi32(v, S), _mm256_srli_epi32(v, 32 - S));
}

// Stops the compiler from reassociating the additions of a step: x + t must
// join `first` before f(second, third, fourth) does, or the chain from one
// step to the next grows by an addition.
PROVENDEX_AVX2_TARGET inline void KeepOrder(__m256i& value) { __asm__("" : "+x"(value)); }

// Eight rows of eight words become eight columns: out[w] holds word w of
// every row, row r in lane r.
PROVENDEX_AVX2_TARGET inline void Transpose8x8(const __m256i in[8], __m256i out[8]) {
  __m256i t[8], u[8];
  for (int p = 0; p < 4; ++p) {
    t[2 * p] = _mm256_unpacklo_epi32(in[2 * p], in[2 * p + 1]);
    t[2 * p + 1] = _mm256_unpackhi_epi32(in[2 * p], in[2 * p + 1]);
  }
  // u[4g + q] holds, in each 128-bit half h, word 4h + q of rows 4g..4g+3.
  for (int g = 0; g < 2; ++g) {
    u[4 * g + 0] = _mm256_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
    u[4 * g + 1] = _mm256_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
    u[4 * g + 2] = _mm256_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
    u[4 * g + 3] = _mm256_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
  }
  for (int q = 0; q < 4; ++q) {
    out[q] = _mm256_permute2x128_si256(u[q], u[4 + q], 0x20);
    out[4 + q] = _mm256_permute2x128_si256(u[q], u[4 + q], 0x31);
  }
}

PROVENDEX_AVX2_TARGET inline __m256i Load(const std::uint32_t* words) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(words));
}
PROVENDEX_AVX2_TARGET inline void Store(std::uint32_t* words, __m256i value) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), value);
}

// kGroups 2: all sixteen lanes; 1: the first eight only.
template <std::size_t kGroups>
PROVENDEX_AVX2_TARGET void TransformLanes(LaneStates& states, const unsigned char* const data[],
                                          std::size_t blocks) {
  // Group 0 is lanes 0..7, group 1 lanes 8..15.
  __m256i a0 = Load(states.a), a1 = Load(states.a + kGroupLanes);
  __m256i b0 = Load(states.b), b1 = Load(states.b + kGroupLanes);
  __m256i c0 = Load(states.c), c1 = Load(states.c + kGroupLanes);
  __m256i d0 = Load(states.d), d1 = Load(states.d + kGroupLanes);

  for (std::size_t offset = 0; offset < 64 * blocks; offset += 64) {
    __m256i low[kGroupLanes], high[kGroupLanes], x0[16], x1[16];
    for (std::size_t group = 0; group < kGroups; ++group) {
      for (std::size_t l = 0; l < kGroupLanes; ++l) {
        const unsigned char* block = data[group * kGroupLanes + l] + offset;
        low[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        high[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
      }
      __m256i* x = group == 0 ? x0 : x1;
      Transpose8x8(low, x);
      Transpose8x8(high, x + 8);
    }
    const __m256i aa0 = a0, bb0 = b0, cc0 = c0, dd0 = d0;
    const __m256i aa1 = a1, bb1 = b1, cc1 = c1, dd1 = d1;

#define STEP_GROUP(group, fn, first, second, third, fourth, word, s, t)                                   \
  first##group = _mm256_add_epi32(first##group,                                                           \
                                  _mm256_add_epi32(x##group[word], _mm256_set1_epi32(static_cast<int>(t)))); \
  KeepOrder(first##group);                                                                                \
  first##group = _mm256_add_epi32(first##group, fn(second##group, third##group, fourth##group));          \
  first##group = _mm256_add_epi32(Rotl<s>(first##group), second##group);
#define STEP(n, fn, first, second, third, fourth, word, s, t)     \
  STEP_GROUP(0, fn, first, second, third, fourth, word, s, t)   \
  if constexpr (kGroups == 2) {                                 \
    STEP_GROUP(1, fn, first, second, third, fourth, word, s, t) \
  }
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP
#undef STEP_GROUP

    a0 = _mm256_add_epi32(a0, aa0), b0 = _mm256_add_epi32(b0, bb0);
    c0 = _mm256_add_epi32(c0, cc0), d0 = _mm256_add_epi32(d0, dd0);
    if constexpr (kGroups == 2) {
      a1 = _mm256_add_epi32(a1, aa1), b1 = _mm256_add_epi32(b1, bb1);
      c1 = _mm256_add_epi32(c1, cc1), d1 = _mm256_add_epi32(d1, dd1);
    }
  }

  Store(states.a, a0), Store(states.b, b0), Store(states.c, c0), Store(states.d, d0);
  if constexpr (kGroups == 2) {
    Store(states.a + kGroupLanes, a1), Store(states.b + kGroupLanes, b1);
    Store(states.c + kGroupLanes, c1), Store(states.d + kGroupLanes, d1);
  }
}

}  // namespace

// A pass costs about what three single-stream blocks cost (measured on an
// AMD Zen 3: 3.6 GB/s over sixteen lanes, 0.6 GB/s for one stream alone); a
// pass over one group about 0.7 of a pass over both (2.5 GB/s over eight).
LaneKernel Avx2LaneKernel() { return {"avx2 2x8", kLanes, 3, TransformLanes<2>, kGroupLanes, TransformLanes<1>}; }

}  // namespace provendex::md5_detail

#endif
