// The document keeps most lines taken apart and makes their text again when
// asked: every line must come back byte for byte, whatever it holds (digest
// lines of every width and letter case, the error text, names with
// multibyte characters, escapes and control bytes, lines too long for one
// block, comments and text that only looks like a digest line), through
// replacements, deletions and the compacting that follows them, and the
// path index must find what a scan of the plain lines finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/line_layout.h"

namespace provendex::testing {
namespace {

const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// `count` hexadecimal digits, the same for the same seed.
std::string HexDigits(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits.push_back("0123456789abcdef"[random() % 16]);
  return digits;
}

struct LineCase {
  std::string name;
  std::string text;
};

std::vector<LineCase> LineCases() {
  const std::string& ts = kFixedTimestamp;
  std::string mixedCase = kMd5;
  mixedCase[8] = 'C';
  std::string pastF = kMd5;
  pastF.back() = 'g';
  return {
      {"lower-case MD5", DigestLine(kMd5, ':', ts, "/data/photos/a.jpg")},
      {"upper-case MD5", DigestLine(Upper(kMd5), ':', ts, "/data/photos/b.jpg")},
      {"digest of letters in both cases", DigestLine(mixedCase, ':', ts, "/data/photos/c.jpg")},
      {"digest of digits alone", DigestLine(std::string(32, '7'), ':', ts, "/data/d")},
      {"digest with a letter past f", DigestLine(pastF, ':', ts, "/data/e")},
      {"changed marker", DigestLine(kMd5, '*', ts, "/data/photos/a.jpg")},
      {"error text", DigestLine(std::string(kErrorText), '*', ts, "/data/gone.txt")},
      {"error text widened for SHA-256", DigestLine(ErrorDigestText(64), '*', ts, "/data/gone.txt")},
      {"error text with more after it",
       DigestLine(std::string(kErrorText) + std::string(31, ' ') + "x", ':', ts, "/data/f")},
      {"SHA-1", DigestLine(HexDigits(40, 1), ':', ts, "/data/sha1")},
      {"SHA-224", DigestLine(HexDigits(56, 2), ':', ts, "/data/sha224")},
      {"SHA-256", DigestLine(HexDigits(64, 3), '*', ts, "/data/sha256")},
      {"SHA-384", DigestLine(HexDigits(96, 4), ':', ts, "/data/sha384")},
      {"SHA-512 in capitals", DigestLine(Upper(HexDigits(128, 5)), ':', ts, "/data/sha512")},
      {"multibyte characters", DigestLine(kMd5, ':', ts, "/srv/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/na\xC3\xAFve.txt")},
      {"escapes as md5sum writes them", DigestLine(kMd5, ':', ts, "/d/back\\\\slash\\nnot a break.txt")},
      {"line feed, carriage return and tab", DigestLine(kMd5, ':', ts, "/d/line\nfeed\r\t.txt")},
      {"bytes of no UTF-8 and a NUL", DigestLine(kMd5, ':', ts, std::string("/d/\xFF\xFE\0x", 7))},
      {"name without a folder", DigestLine(kMd5, ':', ts, "a.txt")},
      {"folder without a name", DigestLine(kMd5, ':', ts, "/d/e/")},
      {"the root", DigestLine(kMd5, ':', ts, "/")},
      {"empty path", DigestLine(kMd5, ':', ts, "")},
      {"timestamp of no time", DigestLine(kMd5, ':', "not a timestamp!!", "/data/photos/a.jpg")},
      {"name longer than a list line", DigestLine(kMd5, ':', ts, "/long/" + std::string(70000, 'n'))},
      {"line longer than a block of the store", DigestLine(kMd5, ':', ts, "/" + std::string(3 << 20, 'b'))},
      {"comment", "# Recorded 2026-12-15T04:20:11Z by Provendex 1.0.0"},
      {"comment shaped as a digest line", "#" + DigestLine(kMd5, ':', ts, "/d/x").substr(1)},
      {"empty line", ""},
      {"a column short", DigestLine(kMd5, ':', ts, "").substr(0, kPathColumn - 2)},
      {"another marker", kMd5 + " x " + ts + " : /d/x"},
      {"another separator", kMd5 + " : " + ts + " ; /d/x"},
      {"md5sum line", kMd5 + "  /data/photos/a.jpg"},
      {"text", "not a digest line at all"},
  };
}

class LineTextsTest : public ListFileTest {};

// The first line a scan finds holding `path`: what FindEntry must give.
int ScanFor(const std::vector<std::string>& lines, std::string_view path) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsCommentLine(lines[i]) && LinePath(lines[i]) == path) return static_cast<int>(i);
  }
  return -1;
}

void ExpectSameLines(DigestDocument& doc, const std::vector<std::string>& plain) {
  ASSERT_EQ(doc.Count(), static_cast<int>(plain.size()));
  for (int i = 0; i < doc.Count(); ++i) {
    ASSERT_EQ(doc.Line(i), plain[static_cast<std::size_t>(i)]) << "line " << i;
  }
}

TEST_F(LineTextsTest, EveryLineComesBackByteForByteAndIsFoundByItsPath) {
  const std::vector<LineCase> cases = LineCases();
  DigestDocument doc(front_, Options());
  std::vector<std::string> plain;
  // Twice, the second time backwards: the shared timestamps and folders are
  // then held already, and are found rather than added.
  for (const auto& c : cases) plain.push_back(c.text);
  for (auto c = cases.rbegin(); c != cases.rend(); ++c) plain.push_back(c->text);
  for (const std::string& line : plain) doc.AppendCommentLine(line);

  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(cases[i < cases.size() ? i : 2 * cases.size() - 1 - i].name);
    EXPECT_EQ(doc.Line(static_cast<int>(i)), plain[i]);
    EXPECT_EQ(doc.FindEntry(LinePath(plain[i])), ScanFor(plain, LinePath(plain[i])));
  }
  std::string whole;
  for (const std::string& line : plain) whole.append(line).append("\r\n");
  EXPECT_EQ(doc.WholeText(), whole);
}

// The writer holds a line while it asks the document for the digest
// recorded for that line's file: finding it must not change the line held.
TEST_F(LineTextsTest, ALineHeldStaysWhileThePathIndexAndTheRecordedDigestsAreAsked) {
  DigestDocument doc(front_, Options());
  const std::string gone = At("gone/x.txt");
  const std::string other = At("gone/y.txt");
  doc.ProcessFile(gone, kMd5, false);
  doc.ProcessFile(other, Upper(kMd5), false);
  const std::string first(doc.Line(0));

  const std::string_view held = doc.Line(0);
  EXPECT_EQ(doc.FindEntry(other), 1);
  EXPECT_EQ(doc.RecordedDigestOfUnreadFile(other), Upper(kMd5));
  EXPECT_EQ(held, first);
  EXPECT_EQ(LinePath(held), gone);
}

// Digests recorded for files that cannot be read come back as given, in
// either letter case, packed or not, across the blocks that hold them.
TEST_F(LineTextsTest, RecordedDigestsOfUnreadFilesComeBackAsGiven) {
  const std::vector<std::string> digests = {
      kMd5, Upper(kMd5), "900150983CD24fb0d6963f7d28e17f72", "not hexadecimal", "abc", Upper(HexDigits(128, 6)),
      std::string(255, 'z'),
  };
  DigestDocument doc(front_, Options());
  // Enough of them to fill more than one block of a MiB.
  constexpr int kFiles = 24000;
  for (int i = 0; i < kFiles; ++i) {
    doc.ProcessFile(At("gone/" + std::to_string(i)), digests[static_cast<std::size_t>(i) % digests.size()], false);
  }
  ASSERT_EQ(doc.Count(), kFiles);
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_EQ(doc.RecordedDigestOfUnreadFile(At("gone/" + std::to_string(i))),
              digests[static_cast<std::size_t>(i) % digests.size()])
        << "file " << i;
  }
}

// Lines appended, rewritten (longer and shorter), their markers cleared,
// deleted one by one, in runs and in a scattered selection, on a document
// and on a plain list of texts side by side; enough long lines are
// rewritten that the store compacts itself several times.
TEST_F(LineTextsTest, ChangesLeaveTheSameLinesAsOnAPlainList) {
  std::mt19937 random(20261218);
  const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::vector<std::string> folders = {"/", "/data/", "/data/photos/", "/srv/caf\xC3\xA9/", "", "/long/" +
                                            std::string(300, 'f') + "/"};
  const std::vector<std::string> timestamps = {kFixedTimestamp, "12/15/26 01:52:45", "not a timestamp!!"};
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) {
    const std::size_t length = i % 10 == 0 ? 2000 + below(3000) : below(20);
    paths.push_back(folders[below(folders.size())] + std::string(length, static_cast<char>('a' + i % 26)) +
                    std::to_string(i));
  }
  const auto digest = [&]() -> std::string {
    switch (below(6)) {
      case 0: return HexDigits(32, static_cast<unsigned>(random()));
      case 5: return HexDigits(40, static_cast<unsigned>(random()));
      case 1: return Upper(HexDigits(64, static_cast<unsigned>(random())));
      case 2: return std::string(kErrorText);
      case 3: return "not hex, but 32 characters long.";
      default: return "0123456789abcdef0123456789abcdeZ";
    }
  };
  const auto anyLine = [&]() -> std::string {
    switch (below(8)) {
      case 0: return "# comment " + std::to_string(random());
      case 1: return "text " + std::string(below(3000), 't');
      default:
        return DigestLine(digest(), below(2) ? ':' : '*', timestamps[below(timestamps.size())],
                          paths[below(paths.size())]);
    }
  };

  DigestDocument doc(front_, Options());
  std::vector<std::string> plain;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t choice = step % 2500 == 2499 ? 99 : below(99);
    if (choice < 35 || plain.empty()) {
      const std::string line = anyLine();
      doc.AppendCommentLine(line);
      plain.push_back(line);
    } else if (choice < 75) {
      const std::string& path = paths[below(paths.size())];
      const std::string d = digest();
      const std::string& ts = timestamps[below(timestamps.size())];
      doc.StoreEntry(path, ts, d);
      const std::string line = DigestLine(d, ':', ts, path);
      const int found = ScanFor(plain, path);
      if (found == -1) {
        plain.push_back(line);
      } else {
        plain[static_cast<std::size_t>(found)] = line;
      }
    } else if (choice < 85) {
      const std::size_t index = below(plain.size());
      doc.ClearMarker(static_cast<int>(index));
      std::string& line = plain[index];
      if (!IsCommentLine(line) && line.size() > LineMarkerIndex(line)) line[LineMarkerIndex(line)] = ':';
    } else if (choice < 96) {
      const std::size_t index = below(plain.size());
      doc.DeleteLine(static_cast<int>(index));
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      // A few runs are removed one by one, many at once (now and then).
      const bool scattered = choice == 99;
      doc.DeselectAll();
      std::vector<bool> selected(plain.size(), false);
      const std::size_t first = below(plain.size());
      for (std::size_t i = 0; i < plain.size(); ++i) {
        selected[i] = scattered ? below(8) == 0 : (i >= first && i < first + 5);
        if (selected[i]) doc.SetSelected(static_cast<int>(i), true);
      }
      doc.DeleteSelectedLines();
      std::vector<std::string> kept;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        if (!selected[i]) kept.push_back(plain[i]);
      }
      plain = std::move(kept);
    }
    if (step % 500 == 0 || step == 19999) {
      SCOPED_TRACE("after step " + std::to_string(step));
      ExpectSameLines(doc, plain);
      for (const std::string& path : paths) ASSERT_EQ(doc.FindEntry(path), ScanFor(plain, path)) << path;
    }
  }
  // Cleared, the document starts its shared texts afresh.
  doc.Clear();
  const std::string again = DigestLine(kMd5, ':', timestamps[2], paths[1]);
  doc.AppendCommentLine(again);
  ASSERT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.Line(0), again);
}

}  // namespace
}  // namespace provendex::testing
