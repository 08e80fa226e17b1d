#include "provendex/md5.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "provendex/file_digest.h"
#include "provendex/internal/md5_internal.h"

namespace provendex {
namespace {

std::string DigestOfBytes(const unsigned char* data, std::size_t length) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  return DigestText(digest);
}

std::string DigestOfString(const std::string& text) {
  return DigestOfBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::vector<unsigned char> RandomBytes(std::size_t length, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<unsigned char> bytes(length);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
  return bytes;
}

constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The digest of a stream whose first `bytesBefore` bytes (whole blocks) left
// the chaining value `chaining`, followed by `message`: padded and compressed
// block by block with MD5Transform alone, an MD5 that does not go through
// MD5Update or whichever kernel it uses.
std::string DigestByTransformOnly(const std::vector<unsigned char>& message,
                                  const std::uint32_t chaining[4] = kInitialState,
                                  std::uint64_t bytesBefore = 0) {
  std::vector<unsigned char> padded(message);
  padded.push_back(0x80);
  while (padded.size() % kMd5BlockSize != 56) padded.push_back(0);
  const std::uint64_t bits = (bytesBefore + message.size()) * 8;  // modulo 2^64
  for (int i = 0; i < 8; ++i) padded.push_back(static_cast<unsigned char>(bits >> (8 * i)));

  std::uint32_t state[4] = {chaining[0], chaining[1], chaining[2], chaining[3]};
  for (std::size_t offset = 0; offset < padded.size(); offset += kMd5BlockSize)
    MD5Transform(state, padded.data() + offset);
  unsigned char digest[kMd5DigestSize];
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(state[i / 4] >> (8 * (i % 4)));
  return DigestText(digest);
}

struct KnownDigest {
  const char* message;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
constexpr KnownDigest kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321Suite) {
  for (const KnownDigest& known : kRfc1321Suite)
    EXPECT_EQ(DigestOfString(known.message), known.digest) << '"' << known.message << '"';
}

TEST(Md5Test, MillionLetterA) {
  EXPECT_EQ(DigestOfString(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5Test, TransformOnlyDigestMatchesSuite) {
  for (const KnownDigest& known : kRfc1321Suite) {
    const std::string text = known.message;
    EXPECT_EQ(DigestByTransformOnly({text.begin(), text.end()}), known.digest) << '"' << text << '"';
  }
}

// MD5Update buffers partial blocks and hands runs of whole blocks to the
// compression function at once; it must agree with one MD5Transform per block
// and the padding written out here, on every length around block boundaries
// and on long ones.
TEST(Md5Test, UpdateAgreesWithTransformOnRandomLengths) {
  std::mt19937 generator(1321);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 3 * kMd5BlockSize; ++n) lengths.push_back(n);
  std::uniform_int_distribution<std::size_t> anyLength(0, 200000);
  for (int i = 0; i < 40; ++i) lengths.push_back(anyLength(generator));

  for (std::size_t length : lengths) {
    const std::vector<unsigned char> message = RandomBytes(length, static_cast<unsigned>(length));
    ASSERT_EQ(DigestOfBytes(message.data(), message.size()), DigestByTransformOnly(message))
        << "length " << length;
  }
}

// The digest cannot depend on how the input is cut into calls, nor on where
// in memory each piece starts.
TEST(Md5Test, SameDigestWhateverChunksAndAlignment) {
  const std::vector<unsigned char> message = RandomBytes(5000, 7);
  const std::string whole = DigestOfBytes(message.data(), message.size());

  const std::size_t chunkSizes[] = {1, 3, 55, 56, 63, 64, 65, 127, 128, 129, 1000, 4999};
  for (std::size_t misalignment = 0; misalignment < 8; ++misalignment) {
    // A copy of the message starting `misalignment` bytes into its storage.
    std::vector<unsigned char> storage(message.size() + misalignment);
    std::memcpy(storage.data() + misalignment, message.data(), message.size());
    const unsigned char* shifted = storage.data() + misalignment;

    for (std::size_t chunk : chunkSizes) {
      MD5_CTX context;
      MD5Init(&context);
      for (std::size_t offset = 0; offset < message.size(); offset += chunk) {
        const std::size_t piece = std::min(chunk, message.size() - offset);
        MD5Update(&context, shifted + offset, piece);
        MD5Update(&context, shifted, 0);  // an empty piece changes nothing
      }
      unsigned char digest[kMd5DigestSize];
      MD5Final(digest, &context);
      EXPECT_EQ(DigestText(digest), whole) << "chunk " << chunk << ", misalignment " << misalignment;
    }
  }

  // Irregular pieces, as reads from a file or a pipe deliver them.
  std::mt19937 generator(99);
  std::uniform_int_distribution<std::size_t> pieceLength(0, 300);
  MD5_CTX context;
  MD5Init(&context);
  for (std::size_t offset = 0; offset < message.size();) {
    const std::size_t piece = std::min(pieceLength(generator), message.size() - offset);
    MD5Update(&context, message.data() + offset, piece);
    offset += piece;
  }
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);
  EXPECT_EQ(DigestText(digest), whole);
}

// A context resumed part-way through a stream finishes it as if every byte
// had gone through it: the count it resumes from reaches the length field,
// into the high word and past 2^64 bits, which wraps as MD5 counts.
TEST(Md5Test, ResumedContextFinishesTheStream) {
  const std::uint32_t chaining[4] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};
  const std::uint64_t hashedBefore[] = {0,
                                        kMd5BlockSize,
                                        std::uint64_t{1} << 29,  // 2^32 bits: the high word
                                        std::uint64_t{1} << 32,
                                        (std::uint64_t{1} << 61) - kMd5BlockSize,
                                        (std::uint64_t{1} << 61) + kMd5BlockSize};  // wraps
  const std::size_t tailLengths[] = {0, 1, 55, 56, 63, 64, 65, 200};
  for (std::uint64_t before : hashedBefore) {
    for (std::size_t length : tailLengths) {
      const std::vector<unsigned char> tail = RandomBytes(length, static_cast<unsigned>(length + 1));
      MD5_CTX context;
      std::memset(static_cast<void*>(&context), 0xa5, sizeof context);  // leftovers of a former use
      MD5Resume(&context, chaining, before);
      MD5Update(&context, tail.data(), tail.size());
      unsigned char digest[kMd5DigestSize];
      MD5Final(digest, &context);
      EXPECT_EQ(DigestText(digest), DigestByTransformOnly(tail, chaining, before))
          << before << " bytes before, " << length << " after";
    }
  }
}

TEST(Md5Test, FinalLeavesContextAllZero) {
  const std::vector<unsigned char> message = RandomBytes(100, 3);  // leaves bytes in the buffer
  MD5_CTX context;
  std::memset(static_cast<void*>(&context), 0xa5, sizeof context);  // leftovers of a former use
  MD5Init(&context);
  MD5Update(&context, message.data(), message.size());
  unsigned char digest[kMd5DigestSize];
  MD5Final(digest, &context);

  const auto* bytes = reinterpret_cast<const unsigned char*>(&context);
  for (std::size_t i = 0; i < sizeof context; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(Md5Test, DigestTextKeepsLeadingZerosAndLowerCase) {
  const unsigned char digest[kMd5DigestSize] = {0x00, 0x01, 0x0a, 0x0f, 0x10, 0x7f, 0x80, 0x9a,
                                                0xab, 0xcd, 0xef, 0xf0, 0xfe, 0xff, 0x05, 0xa0};
  EXPECT_EQ(DigestText(digest), "00010a0f107f809aabcdeff0feff05a0");
}

// A single call of 2^29 bytes or more carries into the high word of the bit
// count by the shift, not by overflow of the low word.
TEST(Md5Test, SingleUpdateOfMoreThanHalfGibibyte) {
  const std::size_t length = (std::size_t{1} << 29) + 77;
  // Anonymous zero pages cost no memory until written.
  void* zeros = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(zeros, MAP_FAILED);
  const std::string digest = DigestOfBytes(static_cast<const unsigned char*>(zeros), length);
  ::munmap(zeros, length);

  const std::string command = "head -c " + std::to_string(length) + " /dev/zero | md5sum";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char expected[kDigestTextLength + 1] = {};
  const std::size_t got = std::fread(expected, 1, kDigestTextLength, pipe);
  ::pclose(pipe);
  ASSERT_EQ(got, kDigestTextLength);
  EXPECT_EQ(digest, expected);
}

}  // namespace
}  // namespace provendex
