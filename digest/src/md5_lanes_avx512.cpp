// Sixteen streams of MD5 side by side in the 32-bit lanes of AVX-512
// registers. One ternary-logic instruction computes each of F, G, H and I and
// one instruction rotates, so a step is six instructions for sixteen streams.
#include "md5_lanes.h"

#if PROVENDEX_HAVE_X86_LANE_KERNELS

// GCC 12 builds several AVX-512 intrinsics on a deliberately undefined
// register and then warns about it in the caller; the warning says nothing
// about this code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "md5_lanes_steps.h"

#define PROVENDEX_AVX512_TARGET __attribute__((target("avx512f,avx512vl")))

namespace provendex::md5_detail {
namespace {

constexpr std::size_t kLanes = 16;

// Truth tables of the auxiliary functions for operands (b, c, d), as
// vpternlogd takes them: b = 0xf0, c = 0xcc, d = 0xaa.
constexpr int kF = 0xca;  // (b & c) | (~b & d)
constexpr int kG = 0xe4;  // (b & d) | (c & ~d)
constexpr int kH = 0x96;  // b ^ c ^ d
constexpr int kI = 0x39;  // c ^ (b | ~d)

// The additive constants of the 64 steps, read from memory by broadcasting
// loads rather than built in registers, which are all taken.
alignas(64) constexpr std::uint32_t kStepConstants[64] = {
#define CONSTANT(n, fn, first, second, third, fourth, word, s, t) t,
    PROVENDEX_MD5_STEPS(CONSTANT)
#undef CONSTANT
};

// Stops the compiler from reassociating the additions of a step: x + t must
// join `first` before f(second, third, fourth) does, or the chain from one
// step to the next grows by an addition.
PROVENDEX_AVX512_TARGET inline void KeepOrder(__m512i& value) { __asm__("" : "+v"(value)); }

// Sixteen rows of sixteen words become sixteen columns: out[w] holds word w
// of every row, row r in lane r.
PROVENDEX_AVX512_TARGET inline void Transpose16x16(const __m512i in[16], __m512i out[16]) {
  __m512i t[16], u[16];
  for (int p = 0; p < 8; ++p) {
    t[2 * p] = _mm512_unpacklo_epi32(in[2 * p], in[2 * p + 1]);
    t[2 * p + 1] = _mm512_unpackhi_epi32(in[2 * p], in[2 * p + 1]);
  }
  // u[4g + q] holds, in each 128-bit slot j, word 4j + q of rows 4g..4g+3.
  for (int g = 0; g < 4; ++g) {
    u[4 * g + 0] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
    u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
    u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
    u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
  }
  // Gather slot j of the four groups into slot g of out[4j + q].
  for (int q = 0; q < 4; ++q) {
    const __m512i v0 = _mm512_shuffle_i32x4(u[q], u[4 + q], 0x88);       // slots 0, 2
    const __m512i v1 = _mm512_shuffle_i32x4(u[q], u[4 + q], 0xdd);       // slots 1, 3
    const __m512i v2 = _mm512_shuffle_i32x4(u[8 + q], u[12 + q], 0x88);
    const __m512i v3 = _mm512_shuffle_i32x4(u[8 + q], u[12 + q], 0xdd);
    out[q] = _mm512_shuffle_i32x4(v0, v2, 0x88);
    out[8 + q] = _mm512_shuffle_i32x4(v0, v2, 0xdd);
    out[4 + q] = _mm512_shuffle_i32x4(v1, v3, 0x88);
    out[12 + q] = _mm512_shuffle_i32x4(v1, v3, 0xdd);
  }
}

PROVENDEX_AVX512_TARGET void TransformLanes(LaneStates& states, const unsigned char* const data[],
                                            std::size_t blocks) {
  __m512i a = _mm512_load_si512(states.a);
  __m512i b = _mm512_load_si512(states.b);
  __m512i c = _mm512_load_si512(states.c);
  __m512i d = _mm512_load_si512(states.d);

  for (std::size_t offset = 0; offset < 64 * blocks; offset += 64) {
    __m512i rows[16], x[16];
    for (std::size_t l = 0; l < kLanes; ++l) rows[l] = _mm512_loadu_si512(data[l] + offset);
    Transpose16x16(rows, x);
    const __m512i aa = a, bb = b, cc = c, dd = d;
    // Hidden from the optimiser in every block, so the constants are read
    // from memory where they are used and not held in registers.
    const std::uint32_t* constants = kStepConstants;
    __asm__("" : "+r"(constants));

#define STEP(n, fn, first, second, third, fourth, word, s, t)                                 \
  first = _mm512_add_epi32(first, _mm512_add_epi32(x[word], _mm512_set1_epi32(static_cast<int>(constants[n])))); \
  KeepOrder(first);                                                                         \
  first = _mm512_add_epi32(first, _mm512_ternarylogic_epi32(second, third, fourth, k##fn)); \
  first = _mm512_add_epi32(_mm512_rol_epi32(first, s), second);
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP

    a = _mm512_add_epi32(a, aa);
    b = _mm512_add_epi32(b, bb);
    c = _mm512_add_epi32(c, cc);
    d = _mm512_add_epi32(d, dd);
  }

  _mm512_store_si512(states.a, a);
  _mm512_store_si512(states.b, b);
  _mm512_store_si512(states.c, c);
  _mm512_store_si512(states.d, d);
}

}  // namespace

// A pass costs about what two single-stream blocks cost.
LaneKernel Avx512LaneKernel() { return {"avx512 x16", kLanes, 2, TransformLanes}; }

}  // namespace provendex::md5_detail

#endif
