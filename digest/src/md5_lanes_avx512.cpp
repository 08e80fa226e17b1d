// Thirty-two streams of MD5 side by side in the 32-bit lanes of AVX-512
// registers, sixteen to a register. One ternary-logic instruction computes
// each of F, G, H and I and one instruction rotates, so a step is six
// instructions for sixteen streams.
#include "md5_lanes_x86.h"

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

// Two groups of sixteen lanes. One group's steps form a chain of dependent
// instructions that leaves most of the vector units idle; a second group,
// interleaved with the first, about doubles the work done in the same time.
constexpr std::size_t kGroupLanes = 16;
constexpr std::size_t kLanes = 2 * kGroupLanes;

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
  // Group 0 is lanes 0..15, group 1 lanes 16..31.
  __m512i a0 = _mm512_load_si512(states.a), a1 = _mm512_load_si512(states.a + kGroupLanes);
  __m512i b0 = _mm512_load_si512(states.b), b1 = _mm512_load_si512(states.b + kGroupLanes);
  __m512i c0 = _mm512_load_si512(states.c), c1 = _mm512_load_si512(states.c + kGroupLanes);
  __m512i d0 = _mm512_load_si512(states.d), d1 = _mm512_load_si512(states.d + kGroupLanes);

  for (std::size_t offset = 0; offset < 64 * blocks; offset += 64) {
    __m512i rows[kGroupLanes], x0[16], x1[16];
    for (std::size_t l = 0; l < kGroupLanes; ++l) rows[l] = _mm512_loadu_si512(data[l] + offset);
    Transpose16x16(rows, x0);
    for (std::size_t l = 0; l < kGroupLanes; ++l) rows[l] = _mm512_loadu_si512(data[kGroupLanes + l] + offset);
    Transpose16x16(rows, x1);
    const __m512i aa0 = a0, bb0 = b0, cc0 = c0, dd0 = d0;
    const __m512i aa1 = a1, bb1 = b1, cc1 = c1, dd1 = d1;
    // Hidden from the optimiser in every block, so the constants are read
    // from memory where they are used and not held in registers.
    const std::uint32_t* constants = kStepConstants;
    __asm__("" : "+r"(constants));

#define STEP_GROUP(group, n, fn, first, second, third, fourth, word, s)                            \
  first##group = _mm512_add_epi32(                                                                 \
      first##group, _mm512_add_epi32(x##group[word], _mm512_set1_epi32(static_cast<int>(constants[n])))); \
  KeepOrder(first##group);                                                                         \
  first##group = _mm512_add_epi32(first##group,                                                    \
                                  _mm512_ternarylogic_epi32(second##group, third##group, fourth##group, k##fn)); \
  first##group = _mm512_add_epi32(_mm512_rol_epi32(first##group, s), second##group);
#define STEP(n, fn, first, second, third, fourth, word, s, t)    \
  STEP_GROUP(0, n, fn, first, second, third, fourth, word, s) \
  STEP_GROUP(1, n, fn, first, second, third, fourth, word, s)
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP
#undef STEP_GROUP

    a0 = _mm512_add_epi32(a0, aa0), a1 = _mm512_add_epi32(a1, aa1);
    b0 = _mm512_add_epi32(b0, bb0), b1 = _mm512_add_epi32(b1, bb1);
    c0 = _mm512_add_epi32(c0, cc0), c1 = _mm512_add_epi32(c1, cc1);
    d0 = _mm512_add_epi32(d0, dd0), d1 = _mm512_add_epi32(d1, dd1);
  }

  _mm512_store_si512(states.a, a0), _mm512_store_si512(states.a + kGroupLanes, a1);
  _mm512_store_si512(states.b, b0), _mm512_store_si512(states.b + kGroupLanes, b1);
  _mm512_store_si512(states.c, c0), _mm512_store_si512(states.c + kGroupLanes, c1);
  _mm512_store_si512(states.d, d0), _mm512_store_si512(states.d + kGroupLanes, d1);
}

}  // namespace

// A pass costs about what 2.2 single-stream blocks cost.
LaneKernel Avx512LaneKernel() { return {"avx512 2x16", kLanes, 3, TransformLanes}; }

}  // namespace provendex::md5_detail

#endif
