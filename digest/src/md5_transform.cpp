// The MD5 compression function in standard C++, arranged for a short chain of
// dependent operations per step: one stream of MD5 is bound by that chain, not
// by the number of instructions. Four to five operations per step make about
// 4.5 processor cycles per byte.
//
// The sixteen message words are read once per block into locals, which the
// compiler keeps in registers or its own stack slots; there is no word array
// left behind to clear.
//
// A single-stream AVX-512 variant (one vpternlogd per F, G, H or I, vprold for
// the rotation) was tried and dropped: on the development machine a vector
// integer operation takes two cycles, so it ran at less than half this speed.
#include <bit>
#include <cstdint>
#include <cstring>

#include "md5_blocks.h"
#include "md5_lanes_steps.h"

namespace provendex::md5_detail {
namespace {

// Each step is a := b + rotl(a + f(b, c, d) + x + t, s). Only b is new in a
// step; whatever does not depend on it is added to a first, so the chain from
// b to the next b is as short as the function allows.

// F(b,c,d) = (b & c) | (~b & d) = d ^ (b & (c ^ d)).
template <int S>
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t) {
  a += x + t;
  a += d ^ (b & (c ^ d));
  a = std::rotl(a, S) + b;
}

// G(b,c,d) = (b & d) | (c & ~d). The two terms share no bit, so "|" is "+"
// and the term without b joins a before b is known.
template <int S>
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t) {
  a += x + t;
  a += c & ~d;
  a += b & d;
  a = std::rotl(a, S) + b;
}

// H(b,c,d) = b ^ c ^ d, with c ^ d formed before b is known.
template <int S>
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t) {
  a += x + t;
  a += b ^ (c ^ d);
  a = std::rotl(a, S) + b;
}

// I(b,c,d) = c ^ (b | ~d), with ~d formed before b is known.
template <int S>
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t) {
  a += x + t;
  a += c ^ (b | ~d);
  a = std::rotl(a, S) + b;
}

}  // namespace

void TransformBlocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks != 0; --blocks, data += 64) {
    const std::uint32_t x0 = LoadWord(data, 0), x1 = LoadWord(data, 1),
                        x2 = LoadWord(data, 2), x3 = LoadWord(data, 3),
                        x4 = LoadWord(data, 4), x5 = LoadWord(data, 5),
                        x6 = LoadWord(data, 6), x7 = LoadWord(data, 7),
                        x8 = LoadWord(data, 8), x9 = LoadWord(data, 9),
                        x10 = LoadWord(data, 10), x11 = LoadWord(data, 11),
                        x12 = LoadWord(data, 12), x13 = LoadWord(data, 13),
                        x14 = LoadWord(data, 14), x15 = LoadWord(data, 15);
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;

    // The 64 steps in the order of RFC 1321, from the table every kernel uses.
#define STEP(n, fn, first, second, third, fourth, word, s, t) Step##fn<s>(first, second, third, fourth, x##word, t);
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

void TransformBlockPairs(std::uint32_t state[4], const unsigned char* data, std::uint32_t state2[4],
                         const unsigned char* data2, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t a2 = state2[0], b2 = state2[1], c2 = state2[2], d2 = state2[3];
  for (; blocks != 0; --blocks, data += 64, data2 += 64) {
    const std::uint32_t aa = a, bb = b, cc = c, dd = d;
    const std::uint32_t aa2 = a2, bb2 = b2, cc2 = c2, dd2 = d2;
    // The message words are read where they are used: thirty-two of them
    // held at once would not fit in the registers beside eight chains.
#define STEP(n, fn, first, second, third, fourth, word, s, t)           \
  Step##fn<s>(first, second, third, fourth, LoadWord(data, word), t); \
  Step##fn<s>(first##2, second##2, third##2, fourth##2, LoadWord(data2, word), t);
    PROVENDEX_MD5_STEPS(STEP)
#undef STEP
    a += aa, b += bb, c += cc, d += dd;
    a2 += aa2, b2 += bb2, c2 += cc2, d2 += dd2;
  }
  state[0] = a, state[1] = b, state[2] = c, state[3] = d;
  state2[0] = a2, state2[1] = b2, state2[2] = c2, state2[3] = d2;
}

}  // namespace provendex::md5_detail
