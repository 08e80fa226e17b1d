// What a list recorded for a file whose line now says something else (the
// file is missing, or its digest differs) is kept by the document as it
// reads the list, so that a write-back can keep the recorded line without
// reading the list again.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "list_file_fixture.h"

namespace provendex::testing {
namespace {

const std::string kAbdDigest = "4911e516e5aa21d327512e0c8b197616";  // MD5("abd")

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct Kept {
  std::string digest;
  std::string timestamp;
  bool operator==(const Kept&) const = default;
};

std::optional<Kept> KeptFor(const DigestDocument& doc, const std::string& path) {
  const auto entry = doc.RecordedEntryOf(path);
  if (!entry) return std::nullopt;
  return Kept{std::string(entry->digest), std::string(entry->timestamp)};
}

class RecordedEntriesTest : public ListFileTest {
 protected:
  // a is unchanged, b changed, c missing; d is listed with a digest in
  // capitals and is missing too.
  void WriteFiles() {
    Write("a", "abc");
    Write("b", "abd");
  }
};

TEST_F(RecordedEntriesTest, AListInTheProgramsOwnLayoutKeepsTheDigestAndTimestampOfChangedAndMissingFiles) {
  WriteFiles();
  const std::string earlier = "11/02/25 10:00:00";
  const std::string list =
      Write("x.md5", Line("a") + "\r\n" + DigestLine(kAbcDigest, ':', earlier, "b") + "\r\n" + Line("c") + "\r\n" +
                         DigestLine(Upper(kAbcDigest), ':', earlier, "d") + "\r\n");
  DigestDocument doc(front_, Options());
  doc.OpenDigestFile(list, false);
  ASSERT_EQ(doc.Count(), 4);

  EXPECT_EQ(KeptFor(doc, At("a")), std::nullopt);
  EXPECT_EQ(KeptFor(doc, At("b")), (Kept{kAbcDigest, earlier}));
  EXPECT_EQ(KeptFor(doc, At("c")), (Kept{kAbcDigest, kFixedTimestamp}));
  EXPECT_EQ(KeptFor(doc, At("d")), (Kept{Upper(kAbcDigest), earlier}));
  EXPECT_EQ(KeptFor(doc, At("not listed")), std::nullopt);
  // Each line holds what the file gave now.
  EXPECT_EQ(LineDigest(doc.Line(1)), kAbdDigest);
  EXPECT_EQ(LineDigest(doc.Line(2)), kErrorText);
}

TEST_F(RecordedEntriesTest, AnMd5sumListKeepsTheDigestsWithNoTimestamp) {
  WriteFiles();
  const std::string list = Write("x.md5", kAbcDigest + "  a\n" + kAbcDigest + "  b\n" + kAbcDigest + "  c\n");
  DigestDocument doc(front_, Options());
  doc.OpenDigestFile(list, false);
  ASSERT_EQ(doc.Count(), 3);
  EXPECT_EQ(KeptFor(doc, At("a")), std::nullopt);
  EXPECT_EQ(KeptFor(doc, At("b")), (Kept{kAbcDigest, ""}));
  EXPECT_EQ(KeptFor(doc, At("c")), (Kept{kAbcDigest, ""}));
}

// Re-checked in the document, a line is judged against what it holds: a
// file that comes back unchanged keeps nothing, one read again after its
// line held the error text keeps nothing either (no digest was recorded
// for what it holds now).
TEST_F(RecordedEntriesTest, ALineThatHoldsTheFilesDigestAgainKeepsNothing) {
  WriteFiles();
  const std::string list = Write("x.md5", Line("b") + "\r\n" + Line("c") + "\r\n");
  DigestDocument doc(front_, Options());
  doc.OpenDigestFile(list, false);
  ASSERT_TRUE(KeptFor(doc, At("b")));
  ASSERT_TRUE(KeptFor(doc, At("c")));

  Write("b", "abc");
  Write("c", "abc");
  doc.ReprocessAll(false);
  // b's line held abd's digest, which abc's differs from; c's the error text.
  EXPECT_EQ(KeptFor(doc, At("b")), (Kept{kAbdDigest, kFixedTimestamp}));
  EXPECT_EQ(KeptFor(doc, At("c")), std::nullopt);
  doc.ReprocessAll(false);
  EXPECT_EQ(KeptFor(doc, At("b")), std::nullopt);
}

}  // namespace
}  // namespace provendex::testing
