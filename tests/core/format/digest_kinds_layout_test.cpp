// The digest kinds in the line layouts: which kind each BSD tag and each
// list name says, how a GNU line's length is read in a list whose name says
// the kind, the BSD lines written for each kind, and the wider digest field
// of the lines held in memory.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "provendex/line_layout.h"
#include "provendex/list_layout.h"

namespace provendex {
namespace {

const std::string kSha1(40, 'a');
const std::string kSha256(64, 'b');
const std::string k128(128, 'c');

TEST(DigestKindsLayout, EachBsdTagSaysItsKind) {
  // The tags of coreutils' --tag, of openssl 1 and of openssl 3.
  const struct {
    std::string line;
    std::optional<DigestKind> kind;
    bool openSslForm;
  } cases[] = {
      {"SHA1 (a) = " + kSha1, DigestKind::Sha1, false},
      {"SHA1(a)= " + kSha1, DigestKind::Sha1, true},
      {"SHA256 (a) = " + kSha256, DigestKind::Sha256, false},
      {"SHA256(a)= " + kSha256, DigestKind::Sha256, true},
      {"SHA2-256(a)= " + kSha256, DigestKind::Sha256, true},
      {"SHA512 (a) = " + k128, DigestKind::Sha512, false},
      {"SHA2-512(a)= " + k128, DigestKind::Sha512, true},
      {"BLAKE2b (a) = " + k128, DigestKind::Blake2b512, false},
      {"BLAKE2B-512(a)= " + k128, DigestKind::Blake2b512, true},
      // A tag with a digest of another kind's length, and forms no tool writes.
      {"SHA256 (a) = " + kSha1, std::nullopt, false},
      {"SHA2-256 (a) = " + kSha256, std::nullopt, false},
      {"BLAKE2b-256 (a) = " + kSha256, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<ListEntry> entry = ParseBsdLine(c.line);
    ASSERT_EQ(entry.has_value(), c.kind.has_value());
    if (!entry) continue;
    EXPECT_EQ(entry->digestKind, *c.kind);
    EXPECT_EQ(entry->name, "a");
    EXPECT_EQ(entry->openSslForm, c.openSslForm);
  }
}

TEST(DigestKindsLayout, ListNamesSayTheirKind) {
  const struct {
    const char* path;
    std::optional<DigestKind> kind;
  } cases[] = {
      {"SHA256SUMS", DigestKind::Sha256}, {"/d/sha1sums", DigestKind::Sha1},  {"x.SHA512", DigestKind::Sha512},
      {"B2SUMS", DigestKind::Blake2b512}, {"x.b2", DigestKind::Blake2b512},  {"x.blake2b", DigestKind::Blake2b512},
      {"x.md5", DigestKind::Md5},         {"x.sha384", DigestKind::Sha384},  {"sums.txt", std::nullopt},
      {".b2", std::nullopt},              {"SHA256SUMS/x", std::nullopt},    {"x.sha256.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DigestKindNamedBy(c.path), c.kind) << c.path;
}

TEST(DigestKindsLayout, AGnuLineHasTheKindOfItsListWhenTheLengthsAgree) {
  const ListFormat blake2b{ListLayout::Gnu, DigestKind::Blake2b512};
  const std::optional<ListEntry> entry = ReadEntry(blake2b, k128 + "  a");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->digestKind, DigestKind::Blake2b512);
  // A line of another length in that list is not one of its entries.
  EXPECT_FALSE(ReadEntry(blake2b, kSha256 + "  a"));
  // A BSD list takes its tag's kind only.
  EXPECT_FALSE(ReadEntry({ListLayout::Bsd, DigestKind::Blake2b512}, "SHA512 (a) = " + k128));
}

TEST(DigestKindsLayout, BsdLinesAreWrittenWithTheTagOfTheKindNamed) {
  EXPECT_EQ(FormatBsdLine(DigestKind::Blake2b512, k128, "a"), "BLAKE2b (a) = " + k128);
  EXPECT_EQ(FormatBsdLine(DigestKind::Sha512, k128, "a"), "SHA512 (a) = " + k128);
  EXPECT_EQ(FormatBsdLine(DigestKind::Sha256, kSha256, "a\nb"), "\\SHA256 (a\\nb) = " + kSha256);
  // A digest of another length than the kind's is never written as one.
  EXPECT_EQ(FormatBsdLine(DigestKind::Sha256, k128, "a"), std::nullopt);
  // Named by its length alone, 128 digits are SHA-512.
  EXPECT_EQ(FormatBsdLine(k128, "a"), "SHA512 (a) = " + k128);
}

TEST(DigestKindsLayout, WiderDigestFieldsMoveTheOtherColumns) {
  const std::string timestamp = "12/15/26 01:52:44";
  const struct {
    std::string digest;
    std::size_t width;
  } cases[] = {
      {std::string(32, 'd'), 32},
      {kSha1, 40},
      {kSha256, 64},
      {k128, 128},
      {ErrorDigestText(64), 64},
      {ErrorDigestText(128), 128},
  };
  for (const auto& c : cases) {
    for (const char marker : {kUnchangedMarker, kChangedMarker}) {
      const std::string line = c.digest + " " + marker + " " + timestamp + " : /x : y";
      SCOPED_TRACE(line);
      EXPECT_EQ(LineDigestWidth(line), c.width);
      EXPECT_EQ(LineMarkerIndex(line), c.width + 1);
      EXPECT_EQ(LineDigest(line), c.digest);
      EXPECT_EQ(LineTimestamp(line), timestamp);
      EXPECT_EQ(LinePath(line), "/x : y");
      EXPECT_EQ(IsErrorDigest(LineDigest(line)), c.digest.starts_with(kErrorText));
    }
  }
  EXPECT_EQ(ErrorDigestText(32), kErrorText);
}

}  // namespace
}  // namespace provendex
