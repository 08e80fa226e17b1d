// Whatever a save writes reads back as the same lines: names with every byte
// value, lines up to the longest a list file holds, comments, error texts
// and markers. A line that a list file cannot hold is left out and named,
// never read back as another line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/digest_document.h"

namespace provendex::testing {
namespace {

// The lines as reading the saved file back gives them: every marker ":".
std::vector<std::string> WithMarkersCleared(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    if (!IsCommentLine(line)) line[kMarkerColumn - 1] = ':';
  }
  return lines;
}

// Compares two lists of lines and names only the first difference: the
// lines are long and full of unprintable bytes.
void ExpectSameLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  EXPECT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] == expected[i]) continue;
    ADD_FAILURE() << "first difference at line " << i << " of " << expected.size() << ":\n  actual   "
                  << ::testing::PrintToString(actual[i].substr(0, 300)) << "\n  expected "
                  << ::testing::PrintToString(expected[i].substr(0, 300));
    return;
  }
}

// Whether a byte would split or end a line of a list file.
bool BreaksALine(char c) { return c == '\n' || c == '\r' || c == '\x1A'; }

TEST_F(ListFileTest, ANameWithAnyByteValueReadsBackAsItselfOrIsReportedAsNotStored) {
  DigestDocument doc(front_, Options());
  std::vector<std::string> storable;
  std::uint64_t breaking = 0;
  for (int value = 1; value <= 255; ++value) {
    const char byte = static_cast<char>(value);
    // The byte at the start, inside and at the end of a name below the
    // list's folder, and inside a name elsewhere.
    for (const std::string& name : {std::string(1, byte) + "a", "b" + std::string(1, byte) + "c",
                                    "d" + std::string(1, byte)}) {
      const std::string index = std::to_string(value) + "-";
      for (const std::string& path : {At("lists/" + index + name), "/elsewhere/" + index + name}) {
        doc.StoreEntry(path, kFixedTimestamp, kAbcDigest);
        if (BreaksALine(byte)) {
          ++breaking;
        } else {
          storable.push_back(DigestLine(kAbcDigest, ':', kFixedTimestamp, path));
        }
      }
    }
  }
  fs::create_directories(At("lists"));
  const std::string list = At("lists/x.md5");
  ASSERT_TRUE(doc.SaveDigestList(list, "", false));
  ASSERT_EQ(breaking, 3u * 3u * 2u);
  EXPECT_EQ(doc.Report().linesNotStored, breaking);
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_TRUE(front_.boxes[0].text.starts_with(list + ": 18 lines were not stored, as a list file cannot hold them:\n" +
                                               At("lists/10-\\na") + "\n"))
      << front_.boxes[0].text;
  EXPECT_NE(front_.boxes[0].text.find("\nand 13 more\n"), std::string::npos) << front_.boxes[0].text;

  ScriptedFrontEnd readerFront;
  DigestDocument reader(readerFront, Options());
  ASSERT_TRUE(reader.OpenDigestFileLessProcessing(list));
  ExpectSameLines(Lines(reader), storable);
  EXPECT_TRUE(readerFront.boxes.empty());
}

// Random lists, from a fixed seed so that a failure repeats.
class RandomList {
 public:
  RandomList(std::string folder, unsigned seed) : folder_(std::move(folder)), random_(seed) {}

  // Fills `doc` with `count` lines; returns the lines a list file can hold.
  std::vector<std::string> Fill(DigestDocument& doc, int count) {
    std::vector<std::string> storable;
    for (int i = 0; i < count; ++i) {
      // A running number in fixed width keeps every path and every comment
      // distinct, in any letter case.
      char number[16];
      std::snprintf(number, sizeof number, "%06d", i);
      const int before = doc.Count();
      bool fits = true;
      switch (Below(10)) {
        case 0: {
          const std::string comment = "#" + std::string(number) + Bytes(Length(), fits);
          doc.AddCommentLine(comment);
          break;
        }
        case 1:  // a file that cannot be read, where a digest was expected: "*"
          doc.ProcessFile(folder_ + "missing-" + number, kAbcDigest, false);
          break;
        default: {
          const std::string digest = Below(8) == 0 ? std::string(kErrorText) : Hex(32);
          const std::string timestamp = Below(10) == 0 ? Timestamp() : kFixedTimestamp;
          doc.StoreEntry(Place() + number + Bytes(Length(), fits), timestamp, digest);
        }
      }
      if (fits && doc.Line(before).size() > kLongestListLine) fits = false;
      if (fits) storable.emplace_back(doc.Line(before));
    }
    return storable;
  }

 private:
  int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }

  // Mostly short; now and then long, or too long for a list file in any
  // form (never so near the longest line that the form written decides).
  std::size_t Length() {
    constexpr int kLongest = static_cast<int>(kLongestListLine);
    switch (Below(16)) {
      case 0: return static_cast<std::size_t>(Below(kLongest - 400));
      case 1: return static_cast<std::size_t>(kLongest + Below(200));
      default: return static_cast<std::size_t>(Below(300));
    }
  }

  // Random bytes 1-255; `fits` turns false at a byte that breaks a line.
  // Half the texts leave those bytes out, or hardly a long one would fit.
  std::string Bytes(std::size_t length, bool& fits) {
    const bool anyByte = Below(2) == 0;
    std::string bytes(length, ' ');
    for (char& c : bytes) {
      do {
        c = static_cast<char>(1 + Below(255));
      } while (!anyByte && BreaksALine(c));
      if (BreaksALine(c)) fits = false;
    }
    return bytes;
  }

  // A timestamp text of some locale: two-digit fields, any separators a
  // locale can give.
  std::string Timestamp() {
    const auto separator = [this] {
      char c;
      do {
        c = static_cast<char>(' ' + Below(95));
      } while (c >= '0' && c <= '9');
      return c;
    };
    const auto digits = [this] { return std::string{char('0' + Below(10)), char('0' + Below(10))}; };
    const char date = separator();
    const char time = separator();
    return digits() + date + digits() + date + digits() + ' ' + digits() + time + digits() + time + digits();
  }

  std::string Hex(std::size_t length) {
    std::string hex(length, '0');
    for (char& c : hex) c = "0123456789abcdef"[Below(16)];
    return hex;
  }

  // Where a path starts: below the list's folder (also through a doubled
  // separator, or at the folder itself), or anywhere else.
  std::string Place() {
    switch (Below(6)) {
      case 0: return "/elsewhere/";
      case 1: return folder_ + "/";
      case 2: return folder_.substr(0, folder_.size() - 1);  // the folder's own name, as a prefix
      default: return folder_;
    }
  }

  std::string folder_;  // ends with "/"
  std::mt19937 random_;
};

TEST_F(ListFileTest, RandomListsReadBackExactlyAsSaved) {
  fs::create_directories(At("lists"));
  const std::string list = At("lists/random.md5");
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    const std::vector<std::string> storable = RandomList(At("lists/"), seed).Fill(doc, 300);
    ASSERT_TRUE(doc.SaveDigestList(list, "", false));
    EXPECT_EQ(doc.Report().linesNotStored, static_cast<std::uint64_t>(doc.Count()) - storable.size());
    // The seed gives lines a list file cannot hold, and long ones it can.
    EXPECT_GT(doc.Report().linesNotStored, 0u);
    EXPECT_TRUE(std::any_of(storable.begin(), storable.end(),
                            [](const std::string& line) { return line.size() > 4094; }));

    ScriptedFrontEnd readerFront;
    DigestDocument reader(readerFront, Options());
    ASSERT_TRUE(reader.OpenDigestFileLessProcessing(list));
    ExpectSameLines(Lines(reader), WithMarkersCleared(storable));
    EXPECT_EQ(reader.Report().linesNotUnderstood, 0u);

    // What was read back saves to the same bytes as the list it came from,
    // its markers cleared.
    doc.ClearAllMarkers();
    ASSERT_TRUE(doc.SaveDigestList(list, "", false));
    const std::string cleared = ReadBytes(list);
    ASSERT_TRUE(reader.SaveDigestList(list, "", false));
    EXPECT_TRUE(ReadBytes(list) == cleared);
  }
}

}  // namespace
}  // namespace provendex::testing
