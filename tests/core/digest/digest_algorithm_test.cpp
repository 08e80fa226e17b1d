// The digest kinds: their names, known answers, streaming in pieces, and
// the digest of files against coreutils' checksum tools.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "provendex/digest_algorithm.h"
#include "provendex/file_digest.h"
#include "provendex/parallel_digest.h"
#include "provendex/streaming_digest.h"
#include "shell.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

using testing::Quoted;

// The loops below take their kinds from this list, so a kind left out here goes untested by them
// without a failure. The tables of names and of known answers are written out separately and need
// their own entry for a new kind.
const std::vector<DigestAlgorithm> kEveryAlgorithm = {DigestAlgorithm::Md5, DigestAlgorithm::Sha1,
                                                      DigestAlgorithm::Sha256, DigestAlgorithm::Sha512,
                                                      DigestAlgorithm::Blake2b512};
// MD5 is left out because the program computes it itself, so a libcrypto set up to refuse digests
// has no say over it.
const std::vector<DigestAlgorithm> kLibcryptoAlgorithms = {DigestAlgorithm::Sha1, DigestAlgorithm::Sha256,
                                                           DigestAlgorithm::Sha512, DigestAlgorithm::Blake2b512};

// The pointer reaches into `text` and is good only while that string lives unchanged. It carries
// no length, so callers pass size() beside it.
const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// --- Names ------------------------------------------------------------------------

TEST(DigestAlgorithmNames, EachKindHasItsNamesAndLength) {
  struct Case {
    DigestAlgorithm algorithm;
    const char* display;
    const char* command;
    std::size_t hexLength;
  };
  for (const Case& c : {Case{DigestAlgorithm::Md5, "MD5", "md5", 32}, Case{DigestAlgorithm::Sha1, "SHA-1", "sha1", 40},
                        Case{DigestAlgorithm::Sha256, "SHA-256", "sha256", 64},
                        Case{DigestAlgorithm::Sha512, "SHA-512", "sha512", 128},
                        Case{DigestAlgorithm::Blake2b512, "BLAKE2b", "blake2b", 128}}) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(AlgorithmDisplayName(c.algorithm), c.display);
    EXPECT_EQ(AlgorithmCommandName(c.algorithm), c.command);
    EXPECT_EQ(AlgorithmHexLength(c.algorithm), c.hexLength);
    // Two hexadecimal digits stand for one byte: SHA-1's 20 bytes give 40 digits, SHA-512's 64
    // bytes give 128.
    EXPECT_EQ(AlgorithmDigestSize(c.algorithm) * 2, c.hexLength);
    // Buffers of kMaxDigestSize bytes must hold the longest digest, the 64 bytes of SHA-512 and
    // BLAKE2b.
    EXPECT_LE(AlgorithmDigestSize(c.algorithm), kMaxDigestSize);
  }
}

TEST(DigestAlgorithmNames, ParsesTheCommandNamesInAnyCase) {
  struct Case {
    const char* name;
    DigestAlgorithm algorithm;
  };
  for (const Case& c : {Case{"md5", DigestAlgorithm::Md5}, Case{"MD5", DigestAlgorithm::Md5},
                        Case{"sha1", DigestAlgorithm::Sha1}, Case{"Sha256", DigestAlgorithm::Sha256},
                        Case{"SHA512", DigestAlgorithm::Sha512}, Case{"blake2b", DigestAlgorithm::Blake2b512},
                        Case{"BLAKE2B", DigestAlgorithm::Blake2b512}}) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseDigestAlgorithm(c.name);
    // ASSERT rather than EXPECT: the next line dereferences the optional, which must not happen
    // when it is empty.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.algorithm);
  }
}

TEST(DigestAlgorithmNames, RefusesEveryOtherText) {
  // Only a whole command name counts: no prefix ("md"), no longer text ("md55") and no surrounding
  // blanks. The display name "SHA-1" is refused too, so what AlgorithmDisplayName gives cannot be
  // relied on to parse back.
  for (const char* name : {"", "md", "md55", " md5", "md5 ", "sha-256", "SHA-1", "sha384", "sha224", "blake2",
                           "blake2b-512", "blake2s", "sha256\n", "crc32"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseDigestAlgorithm(name).has_value());
  }
  // The explicit length keeps the null byte in the view. Built from a plain C string, the view
  // would end after three characters and be the valid name "md5".
  EXPECT_FALSE(ParseDigestAlgorithm(std::string_view("md5\0", 4)).has_value());
}

TEST(DigestAlgorithmNames, KnownNamesListEveryKindAndEachParses) {
  // The text is compared whole, so the order and the separators are fixed along with the names.
  EXPECT_EQ(KnownDigestAlgorithmNames(), "md5, sha1, sha256, sha512, blake2b");
  for (const DigestAlgorithm algorithm : kEveryAlgorithm) {
    // An empty optional compares unequal to a value, so a name that fails to parse fails here
    // without a check of its own.
    EXPECT_EQ(ParseDigestAlgorithm(AlgorithmCommandName(algorithm)), algorithm);
  }
}

// --- Known answers ----------------------------------------------------------------

struct KnownAnswer {
  DigestAlgorithm algorithm;
  std::string message;
  const char* digest;
  // Shown only in the failure trace, to tell where the expected digest comes from.
  const char* source;
};

// 56 bytes: with the padding byte and the 8-byte length of SHA-1 and SHA-256 that makes 65, one
// more than a 64-byte block, so the padding spills into a second block. It must stay above
// kKnownAnswers, which copies it during start-up; globals of one source file are initialized in
// the order they are defined.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

const std::vector<KnownAnswer> kKnownAnswers = {
    {DigestAlgorithm::Md5, "", "d41d8cd98f00b204e9800998ecf8427e", "RFC 1321 A.5"},
    {DigestAlgorithm::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72", "RFC 1321 A.5"},
    {DigestAlgorithm::Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "FIPS 180 example, empty message"},
    {DigestAlgorithm::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "FIPS 180 example, one block"},
    {DigestAlgorithm::Sha1, kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "FIPS 180 example, two blocks"},
    {DigestAlgorithm::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "FIPS 180 example, empty message"},
    {DigestAlgorithm::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "FIPS 180 example, one block"},
    {DigestAlgorithm::Sha256, kTwoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
     "FIPS 180 example, two blocks"},
    {DigestAlgorithm::Sha512, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
     "FIPS 180 example, empty message"},
    {DigestAlgorithm::Sha512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "FIPS 180 example, one block"},
    {DigestAlgorithm::Blake2b512, "abc",
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
     "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923",
     "RFC 7693 Appendix A"},
};

TEST(DigestKnownAnswers, OneShotGivesThePublishedDigest) {
  for (const KnownAnswer& answer : kKnownAnswers) {
    SCOPED_TRACE(std::string(AlgorithmDisplayName(answer.algorithm)) + " of \"" + answer.message + "\", " +
                 answer.source);
    EXPECT_EQ(DigestOfBytes(answer.algorithm, Bytes(answer.message), answer.message.size()), answer.digest);
  }
}

TEST(DigestKnownAnswers, FedInTwoPiecesAtEverySplitGivesTheSameDigest) {
  for (const KnownAnswer& answer : kKnownAnswers) {
    // One object serves all splits of a message, so state left over from one round would spoil the
    // digest of the next.
    StreamingDigest digest(answer.algorithm);
    ASSERT_TRUE(digest.Available()) << digest.Unavailable();
    // Both ends are included, so one piece may be empty: "abc" is fed as 0+3, 1+2, 2+1 and 3+0.
    // The empty message gets a single round of two empty updates.
    for (std::size_t split = 0; split <= answer.message.size(); ++split) {
      SCOPED_TRACE(std::string(AlgorithmDisplayName(answer.algorithm)) + " split at " + std::to_string(split));
      digest.Update(Bytes(answer.message), split);
      digest.Update(Bytes(answer.message) + split, answer.message.size() - split);
      // Finish starts over: the same object digests the next message whole.
      EXPECT_EQ(digest.FinishText(), answer.digest);
    }
  }
}

// --- Files, with coreutils' tools as the oracle -------------------------------------

// The tool of coreutils that computes each kind.
std::string CoreutilsTool(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Md5: return "md5sum";
    case DigestAlgorithm::Sha1: return "sha1sum";
    case DigestAlgorithm::Sha256: return "sha256sum";
    case DigestAlgorithm::Sha512: return "sha512sum";
    case DigestAlgorithm::Blake2b512: return "b2sum";
  }
  // Reached only by a value outside the enumeration. The command `false` prints nothing and exits
  // with 1, so OracleDigest returns its "no digest" text and the comparison fails.
  return "false";
}

struct Output {
  // -1 stays when the pipe could not be opened, and is set when the shell did not exit normally.
  // Exit statuses run from 0 to 255, so the two cannot be confused.
  int status = -1;
  std::string out;
};

// Runs `command` through the shell; its standard output and exit status.
Output RunShell(const std::string& command) {
  Output result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) result.out.append(chunk, got);
  // Called only after the output has been read to its end: closing earlier could cut the command
  // off while it still writes. pclose waits for the shell and returns a wait status, which the
  // next line takes apart.
  const int wait = ::pclose(pipe);
  result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return result;
}

std::string OracleDigest(DigestAlgorithm algorithm, const std::string& path) {
  // The "--" ends the options, so a path starting with a dash is still taken as a file.
  const Output run = RunShell(CoreutilsTool(algorithm) + " -- " + Quoted(path));
  const std::size_t end = run.out.find(' ');
  // The tools print the digest, blanks and then the name, so the text before the first blank is
  // the digest. On failure the returned text can equal no digest, which makes the caller's
  // comparison fail and show the output.
  return run.status == 0 && end != std::string::npos ? run.out.substr(0, end) : "no digest: " + run.out;
}

// Bytes that differ from block to block, so that a block read twice or
// skipped changes the digest.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The factor 131 steps through the values below 251: bytes 0, 1 and 2 are 0, 131 and 11. This
  // alone would repeat every 251 bytes; i / 4099 shifts the sequence by one after each 4099 bytes,
  // so byte 4099 is 81 instead of 80.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099) % 251);
  return bytes;
}

class DigestFilesTest : public testing::TemporaryFolderTest {};

TEST_F(DigestFilesTest, EachKindAgreesWithCoreutilsOnFilesOfAwkwardSizes) {
  // Around the 64- and 128-byte blocks, around the 256 KiB reads, and odd.
  const std::vector<std::size_t> sizes = {0,          1,          55,         56,         63,
                                          64,         65,         111,        112,        127,
                                          128,        129,        256 * 1024, 256 * 1024 + 1, (1u << 20) + 1};
  // 55 bytes is the longest message whose padding still fits one 64-byte block (55 + 1 + 8 = 64),
  // and 56 needs a second. With SHA-512's 128-byte block and 16-byte length the same step lies
  // between 111 and 112.
  for (const std::size_t size : sizes) {
    const std::string path = Write("f" + std::to_string(size), Pattern(size));
    for (const DigestAlgorithm algorithm : kEveryAlgorithm) {
      SCOPED_TRACE(std::string(AlgorithmDisplayName(algorithm)) + ", " + std::to_string(size) + " bytes");
      std::string text;
      int errorNumber = 0;
      ASSERT_TRUE(FileDigestOf(algorithm, path, text, errorNumber)) << DigestErrorText(errorNumber);
      EXPECT_EQ(text, OracleDigest(algorithm, path));
      EXPECT_EQ(text.size(), AlgorithmHexLength(algorithm));
    }
  }
}

TEST_F(DigestFilesTest, FilesThatAreNoRegularFilesAreRefusedAsFileDigestRefusesThem) {
  const std::string folder = At("folder");
  std::filesystem::create_directories(folder);
  struct Case {
    std::string path;
    int errorNumber;
  };
  // The device exists and can be opened, but is no regular file, hence ENODEV. The empty path
  // gives the same error as a missing file.
  for (const Case& c : {Case{folder, EISDIR}, Case{At("missing"), ENOENT}, Case{"/dev/null", ENODEV},
                        Case{"", ENOENT}}) {
    for (const DigestAlgorithm algorithm : kEveryAlgorithm) {
      SCOPED_TRACE(std::string(AlgorithmDisplayName(algorithm)) + " of '" + c.path + "'");
      // Set afresh for each call, so a text changed by one kind cannot hide behind the next. The
      // output may be written only on success.
      std::string text = "untouched";
      int errorNumber = 0;
      EXPECT_FALSE(FileDigestOf(algorithm, c.path, text, errorNumber));
      EXPECT_EQ(errorNumber, c.errorNumber);
      EXPECT_EQ(text, "untouched");
    }
  }
}

// --- In a process of its own: a read fault, a refused kind ---------------------------

// The tool's two ways through the library: one file after another, and the
// parallel engine.
const std::vector<std::string> kToolWays = {"", "--engine "};

TEST_F(DigestFilesTest, AReadErrorPartWayGivesNoDigestOfAnyKind) {
  // Four reads of 256 KiB and a bit: the second read fails. The files after
  // it are digested whole, on the worker that met the fault too.
  const std::string path = Write("big", Pattern((1u << 20) + 1));
  // Holds the further arguments ready to append: each path is quoted and has a blank before it.
  std::string after;
  std::vector<std::string> afterPaths;
  // The size is part of the file name, so the sizes must differ or one file would overwrite
  // another.
  for (const std::size_t size : {0, 1, 100, 70000, 3}) {
    afterPaths.push_back(Write("after" + std::to_string(size), Pattern(size)));
    after += " " + Quoted(afterPaths.back());
  }
  // Assignments in front of a command hold for that command alone, so the shim is loaded into the
  // tool and not into this test or the oracle. When the second read fails, 262144 bytes have
  // already been digested; a digest printed for this file would cover only those.
  const std::string fault = "LD_PRELOAD=" + Quoted(PROVENDEX_READ_FAULT_SHIM) +
                            " PROVENDEX_FAULT_PATH=" + Quoted(path) + " PROVENDEX_FAULT_READ=2 ";
  for (const std::string& way : kToolWays) {
    const std::string tool = Quoted(PROVENDEX_DIGEST_FILE_TOOL) + " " + way;
    for (const DigestAlgorithm algorithm : kEveryAlgorithm) {
      const std::string kind(AlgorithmCommandName(algorithm));
      SCOPED_TRACE(way + kind);
      // Without the fault, the tool gives the oracle's digest.
      const Output whole = RunShell(tool + kind + " " + Quoted(path) + " 2>&1");
      EXPECT_EQ(whole.status, 0) << whole.out;
      // Standard error is merged into the output, so this equality also shows that the tool
      // printed no message.
      EXPECT_EQ(whole.out, OracleDigest(algorithm, path) + "  " + path + "\n");

      // The reason goes out at once, the digests when the tool ends.
      std::string expected = "digest_file_tool: " + path + ": Input/output error\n";
      for (const std::string& afterPath : afterPaths) expected += OracleDigest(algorithm, afterPath) + "  " + afterPath + "\n";
      const Output faulty = RunShell(fault + tool + kind + " " + Quoted(path) + after + " 2>&1");
      // One failed file is enough for exit status 1, even though the files after it got their
      // digests.
      EXPECT_EQ(faulty.status, 1) << faulty.out;
      EXPECT_EQ(faulty.out, expected);
    }
  }
}

TEST_F(DigestFilesTest, AKindLibcryptoRefusesIsRefusedWithItsReason) {
  // Only approved algorithms asked for, and no provider that has any: every
  // kind libcrypto computes is refused, as on a system set up that way.
  const std::string configuration = Write("openssl.cnf",
                                          "openssl_conf = openssl_init\n"
                                          "[openssl_init]\n"
                                          "alg_section = algorithms\n"
                                          "[algorithms]\n"
                                          "default_properties = fips=yes\n");
  const std::string file = Write("abc", "abc");
  for (const std::string& way : kToolWays) {
    // The variable is set for the tool's process only; libcrypto in this test process keeps its
    // own configuration.
    const std::string refusing =
        "OPENSSL_CONF=" + Quoted(configuration) + " " + Quoted(PROVENDEX_DIGEST_FILE_TOOL) + " " + way;
    for (const DigestAlgorithm algorithm : kLibcryptoAlgorithms) {
      const std::string kind(AlgorithmCommandName(algorithm));
      SCOPED_TRACE(way + kind);
      const Output run = RunShell(refusing + kind + " " + Quoted(file) + " 2>&1");
      EXPECT_EQ(run.status, 1) << run.out;
      // The kind, with libcrypto's own words after it; then the file, with
      // no digest.
      const std::string refused =
          "digest_file_tool: libcrypto cannot compute " + std::string(AlgorithmDisplayName(algorithm)) + " here: ";
      // Searching backwards from position 0 can match only at the very start, so this is a "starts
      // with" test.
      EXPECT_EQ(run.out.rfind(refused, 0), 0u) << run.out;
      const std::size_t firstLineEnd = run.out.find('\n');
      // Without a line end, npos + 1 would wrap to 0 and the substr below would compare the whole
      // output.
      ASSERT_NE(firstLineEnd, std::string::npos) << run.out;
      // The line must go on after the fixed words, so a reason is present. Its wording is left
      // open, since it comes from libcrypto.
      EXPECT_GT(firstLineEnd, refused.size()) << run.out;
      EXPECT_EQ(run.out.substr(firstLineEnd + 1),
                "digest_file_tool: " + file + ": this kind of digest cannot be computed on this system\n");
    }
    // MD5 is the program's own: still computed.
    const Output md5 = RunShell(refusing + "md5 " + Quoted(file) + " 2>&1");
    EXPECT_EQ(md5.status, 0) << md5.out;
    EXPECT_EQ(md5.out, "900150983cd24fb0d6963f7d28e17f72  " + file + "\n");
  }
}

// --- The parallel engine --------------------------------------------------------------

TEST_F(DigestFilesTest, TheEngineGivesEachKindWhatFileDigestOfGivesOneByOne) {
  std::vector<std::string> paths;
  std::uint64_t totalBytes = 0;
  // i = 8 gives 296 bytes and i = 10 gives 370 % 300 = 70, while i = 9 gives 9 * 65536 + 9 =
  // 589833, more than two reads of 256 KiB. i = 0 is an empty file.
  for (std::size_t i = 0; i < 40; ++i) {
    // Mostly small files, a few past one read, sizes around the blocks.
    const std::size_t size = i % 10 == 9 ? (i << 16) + i : i * 37 % 300;
    paths.push_back(Write("files/" + std::to_string(i), Pattern(size)));
    totalBytes += size;
  }
  std::filesystem::create_directories(At("files/folder"));
  // Entries that fail are put between good ones, so a result that slipped by one place would show.
  // They are not added to totalBytes, as nothing is read from them.
  paths.insert(paths.begin() + 7, At("files/folder"));
  paths.insert(paths.begin() + 20, At("files/missing"));
  paths.push_back("/dev/null");

  for (const DigestAlgorithm algorithm : kEveryAlgorithm) {
    SCOPED_TRACE(AlgorithmDisplayName(algorithm));
    ParallelDigest::Limits limits;
    limits.workers = 3;
    limits.filesAhead = 5;  // the workers wait for the caller now and then
    // A new engine for each kind, so that BytesRead below counts one pass over the files.
    ParallelDigest engine(algorithm, limits);
    EXPECT_EQ(engine.Algorithm(), algorithm);
    // All 43 paths go in before the first result is taken, although only 5 files may be ahead.
    // This thread does both, so Push must not wait for results to be taken.
    engine.Push(paths);
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      std::string expected;
      int expectedError = 0;
      const bool opened = FileDigestOf(algorithm, path, expected, expectedError);
      // Results come back in the order the paths were pushed, whichever worker finishes first; one
      // is taken for each path.
      const FileDigestResult result = engine.TakeFront();
      EXPECT_EQ(result.opened, opened);
      EXPECT_EQ(result.errorNumber, opened ? 0 : expectedError);
      EXPECT_EQ(result.Text(), opened ? expected : "");
      if (opened) {
        // Asked only for files that opened: file_size throws for a missing path.
        EXPECT_EQ(result.bytes, std::filesystem::file_size(path));
      }
    }
    EXPECT_TRUE(engine.Empty());
    // The exact sum shows that no file was counted twice or in part, and that the refused paths
    // added nothing.
    EXPECT_EQ(engine.BytesRead(), totalBytes);
  }
}

}  // namespace
}  // namespace provendex
