// Eight streams of MD5 side by side in the 32-bit lanes of AVX2 registers.
// AVX2 has neither three-input logic nor rotates, so F, G, H and I take two
// or three instructions and a rotate takes three.
#include "md5_lanes.h"

#if PROVENDEX_HAVE_X86_LANE_KERNELS

#include <immintrin.h>

#include "md5_lanes_steps.h"

#define PROVENDEX_AVX2_TARGET __attribute__((target("avx2")))

namespace provendex::md5_detail {
namespace {

constexpr std::size_t kLanes = 8;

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

PROVENDEX_AVX2_TARGET void TransformLanes(LaneStates& states, const unsigned char* const data[],
                                          std::size_t blocks) {
  __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.a));
  __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.b));
  __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.c));
  __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(states.d));

  for (std::size_t offset = 0; offset < 64 * blocks; offset += 64) {
    __m256i low[8], high[8], x[16];
    for (std::size_t l = 0; l < kLanes; ++l) {
      low[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data[l] + offset));
      high[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data[l] + offset + 32));
    }
    Transpose8x8(low, x);
    Transpose8x8(high, x + 8);
    const __m256i aa = a, bb = b, cc = c, dd = d;

#define STEP(n, fn, first, second, third, fourth, word, s, t)                                      \
  first = _mm256_add_epi32(first, _mm256_add_epi32(x[word], _mm256_set1_epi32(static_cast<int>(t)))); \
  KeepOrder(first);                                                                              \
  first = _mm256_add_epi32(first, fn(second, third, fourth));                                    \
  first = _mm256_add_epi32(Rotl<s>(first), second);
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP

    a = _mm256_add_epi32(a, aa);
    b = _mm256_add_epi32(b, bb);
    c = _mm256_add_epi32(c, cc);
    d = _mm256_add_epi32(d, dd);
  }

  _mm256_store_si256(reinterpret_cast<__m256i*>(states.a), a);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.b), b);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.c), c);
  _mm256_store_si256(reinterpret_cast<__m256i*>(states.d), d);
}

}  // namespace

// A pass costs about what 2.5 single-stream blocks cost.
LaneKernel Avx2LaneKernel() { return {"avx2 x8", kLanes, 3, TransformLanes}; }

}  // namespace provendex::md5_detail

#endif
