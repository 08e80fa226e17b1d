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

    // Round 1. The constants are floor(2^32 * |sin(i)|), i = 1..64.
    StepF<7>(a, b, c, d, x0, 0xd76aa478);
    StepF<12>(d, a, b, c, x1, 0xe8c7b756);
    StepF<17>(c, d, a, b, x2, 0x242070db);
    StepF<22>(b, c, d, a, x3, 0xc1bdceee);
    StepF<7>(a, b, c, d, x4, 0xf57c0faf);
    StepF<12>(d, a, b, c, x5, 0x4787c62a);
    StepF<17>(c, d, a, b, x6, 0xa8304613);
    StepF<22>(b, c, d, a, x7, 0xfd469501);
    StepF<7>(a, b, c, d, x8, 0x698098d8);
    StepF<12>(d, a, b, c, x9, 0x8b44f7af);
    StepF<17>(c, d, a, b, x10, 0xffff5bb1);
    StepF<22>(b, c, d, a, x11, 0x895cd7be);
    StepF<7>(a, b, c, d, x12, 0x6b901122);
    StepF<12>(d, a, b, c, x13, 0xfd987193);
    StepF<17>(c, d, a, b, x14, 0xa679438e);
    StepF<22>(b, c, d, a, x15, 0x49b40821);

    // Round 2.
    StepG<5>(a, b, c, d, x1, 0xf61e2562);
    StepG<9>(d, a, b, c, x6, 0xc040b340);
    StepG<14>(c, d, a, b, x11, 0x265e5a51);
    StepG<20>(b, c, d, a, x0, 0xe9b6c7aa);
    StepG<5>(a, b, c, d, x5, 0xd62f105d);
    StepG<9>(d, a, b, c, x10, 0x02441453);
    StepG<14>(c, d, a, b, x15, 0xd8a1e681);
    StepG<20>(b, c, d, a, x4, 0xe7d3fbc8);
    StepG<5>(a, b, c, d, x9, 0x21e1cde6);
    StepG<9>(d, a, b, c, x14, 0xc33707d6);
    StepG<14>(c, d, a, b, x3, 0xf4d50d87);
    StepG<20>(b, c, d, a, x8, 0x455a14ed);
    StepG<5>(a, b, c, d, x13, 0xa9e3e905);
    StepG<9>(d, a, b, c, x2, 0xfcefa3f8);
    StepG<14>(c, d, a, b, x7, 0x676f02d9);
    StepG<20>(b, c, d, a, x12, 0x8d2a4c8a);

    // Round 3.
    StepH<4>(a, b, c, d, x5, 0xfffa3942);
    StepH<11>(d, a, b, c, x8, 0x8771f681);
    StepH<16>(c, d, a, b, x11, 0x6d9d6122);
    StepH<23>(b, c, d, a, x14, 0xfde5380c);
    StepH<4>(a, b, c, d, x1, 0xa4beea44);
    StepH<11>(d, a, b, c, x4, 0x4bdecfa9);
    StepH<16>(c, d, a, b, x7, 0xf6bb4b60);
    StepH<23>(b, c, d, a, x10, 0xbebfbc70);
    StepH<4>(a, b, c, d, x13, 0x289b7ec6);
    StepH<11>(d, a, b, c, x0, 0xeaa127fa);
    StepH<16>(c, d, a, b, x3, 0xd4ef3085);
    StepH<23>(b, c, d, a, x6, 0x04881d05);
    StepH<4>(a, b, c, d, x9, 0xd9d4d039);
    StepH<11>(d, a, b, c, x12, 0xe6db99e5);
    StepH<16>(c, d, a, b, x15, 0x1fa27cf8);
    StepH<23>(b, c, d, a, x2, 0xc4ac5665);

    // Round 4.
    StepI<6>(a, b, c, d, x0, 0xf4292244);
    StepI<10>(d, a, b, c, x7, 0x432aff97);
    StepI<15>(c, d, a, b, x14, 0xab9423a7);
    StepI<21>(b, c, d, a, x5, 0xfc93a039);
    StepI<6>(a, b, c, d, x12, 0x655b59c3);
    StepI<10>(d, a, b, c, x3, 0x8f0ccc92);
    StepI<15>(c, d, a, b, x10, 0xffeff47d);
    StepI<21>(b, c, d, a, x1, 0x85845dd1);
    StepI<6>(a, b, c, d, x8, 0x6fa87e4f);
    StepI<10>(d, a, b, c, x15, 0xfe2ce6e0);
    StepI<15>(c, d, a, b, x6, 0xa3014314);
    StepI<21>(b, c, d, a, x13, 0x4e0811a1);
    StepI<6>(a, b, c, d, x4, 0xf7537e82);
    StepI<10>(d, a, b, c, x11, 0xbd3af235);
    StepI<15>(c, d, a, b, x2, 0x2ad7d2bb);
    StepI<21>(b, c, d, a, x9, 0xeb86d391);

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

}  // namespace provendex::md5_detail
