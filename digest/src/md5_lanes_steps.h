// The 64 steps of the MD5 compression function in the order of RFC 1321,
// written once for the single-stream transform and every lane kernel. Each
// entry names the auxiliary function (F, G, H or I), the chaining words in
// their roles for the step, the message word, the rotation and the additive
// constant floor(2^32 * |sin(i)|), after the step's number 0..63:
//   first := second + rotl(first + fn(second, third, fourth) + x[word] + t, s)
// A kernel defines a macro STEP(n, fn, first, second, third, fourth, word, s, t)
// and expands PROVENDEX_MD5_STEPS(STEP) inside its block loop.
#pragma once

// clang-format off
#define PROVENDEX_MD5_STEPS(STEP)                 \
  STEP( 0, F, a, b, c, d,  0,  7, 0xd76aa478)     \
  STEP( 1, F, d, a, b, c,  1, 12, 0xe8c7b756)     \
  STEP( 2, F, c, d, a, b,  2, 17, 0x242070db)     \
  STEP( 3, F, b, c, d, a,  3, 22, 0xc1bdceee)     \
  STEP( 4, F, a, b, c, d,  4,  7, 0xf57c0faf)     \
  STEP( 5, F, d, a, b, c,  5, 12, 0x4787c62a)     \
  STEP( 6, F, c, d, a, b,  6, 17, 0xa8304613)     \
  STEP( 7, F, b, c, d, a,  7, 22, 0xfd469501)     \
  STEP( 8, F, a, b, c, d,  8,  7, 0x698098d8)     \
  STEP( 9, F, d, a, b, c,  9, 12, 0x8b44f7af)     \
  STEP(10, F, c, d, a, b, 10, 17, 0xffff5bb1)     \
  STEP(11, F, b, c, d, a, 11, 22, 0x895cd7be)     \
  STEP(12, F, a, b, c, d, 12,  7, 0x6b901122)     \
  STEP(13, F, d, a, b, c, 13, 12, 0xfd987193)     \
  STEP(14, F, c, d, a, b, 14, 17, 0xa679438e)     \
  STEP(15, F, b, c, d, a, 15, 22, 0x49b40821)     \
                                                  \
  STEP(16, G, a, b, c, d,  1,  5, 0xf61e2562)     \
  STEP(17, G, d, a, b, c,  6,  9, 0xc040b340)     \
  STEP(18, G, c, d, a, b, 11, 14, 0x265e5a51)     \
  STEP(19, G, b, c, d, a,  0, 20, 0xe9b6c7aa)     \
  STEP(20, G, a, b, c, d,  5,  5, 0xd62f105d)     \
  STEP(21, G, d, a, b, c, 10,  9, 0x02441453)     \
  STEP(22, G, c, d, a, b, 15, 14, 0xd8a1e681)     \
  STEP(23, G, b, c, d, a,  4, 20, 0xe7d3fbc8)     \
  STEP(24, G, a, b, c, d,  9,  5, 0x21e1cde6)     \
  STEP(25, G, d, a, b, c, 14,  9, 0xc33707d6)     \
  STEP(26, G, c, d, a, b,  3, 14, 0xf4d50d87)     \
  STEP(27, G, b, c, d, a,  8, 20, 0x455a14ed)     \
  STEP(28, G, a, b, c, d, 13,  5, 0xa9e3e905)     \
  STEP(29, G, d, a, b, c,  2,  9, 0xfcefa3f8)     \
  STEP(30, G, c, d, a, b,  7, 14, 0x676f02d9)     \
  STEP(31, G, b, c, d, a, 12, 20, 0x8d2a4c8a)     \
                                                  \
  STEP(32, H, a, b, c, d,  5,  4, 0xfffa3942)     \
  STEP(33, H, d, a, b, c,  8, 11, 0x8771f681)     \
  STEP(34, H, c, d, a, b, 11, 16, 0x6d9d6122)     \
  STEP(35, H, b, c, d, a, 14, 23, 0xfde5380c)     \
  STEP(36, H, a, b, c, d,  1,  4, 0xa4beea44)     \
  STEP(37, H, d, a, b, c,  4, 11, 0x4bdecfa9)     \
  STEP(38, H, c, d, a, b,  7, 16, 0xf6bb4b60)     \
  STEP(39, H, b, c, d, a, 10, 23, 0xbebfbc70)     \
  STEP(40, H, a, b, c, d, 13,  4, 0x289b7ec6)     \
  STEP(41, H, d, a, b, c,  0, 11, 0xeaa127fa)     \
  STEP(42, H, c, d, a, b,  3, 16, 0xd4ef3085)     \
  STEP(43, H, b, c, d, a,  6, 23, 0x04881d05)     \
  STEP(44, H, a, b, c, d,  9,  4, 0xd9d4d039)     \
  STEP(45, H, d, a, b, c, 12, 11, 0xe6db99e5)     \
  STEP(46, H, c, d, a, b, 15, 16, 0x1fa27cf8)     \
  STEP(47, H, b, c, d, a,  2, 23, 0xc4ac5665)     \
                                                  \
  STEP(48, I, a, b, c, d,  0,  6, 0xf4292244)     \
  STEP(49, I, d, a, b, c,  7, 10, 0x432aff97)     \
  STEP(50, I, c, d, a, b, 14, 15, 0xab9423a7)     \
  STEP(51, I, b, c, d, a,  5, 21, 0xfc93a039)     \
  STEP(52, I, a, b, c, d, 12,  6, 0x655b59c3)     \
  STEP(53, I, d, a, b, c,  3, 10, 0x8f0ccc92)     \
  STEP(54, I, c, d, a, b, 10, 15, 0xffeff47d)     \
  STEP(55, I, b, c, d, a,  1, 21, 0x85845dd1)     \
  STEP(56, I, a, b, c, d,  8,  6, 0x6fa87e4f)     \
  STEP(57, I, d, a, b, c, 15, 10, 0xfe2ce6e0)     \
  STEP(58, I, c, d, a, b,  6, 15, 0xa3014314)     \
  STEP(59, I, b, c, d, a, 13, 21, 0x4e0811a1)     \
  STEP(60, I, a, b, c, d,  4,  6, 0xf7537e82)     \
  STEP(61, I, d, a, b, c, 11, 10, 0xbd3af235)     \
  STEP(62, I, c, d, a, b,  2, 15, 0x2ad7d2bb)     \
  STEP(63, I, b, c, d, a,  9, 21, 0xeb86d391)
// clang-format on
