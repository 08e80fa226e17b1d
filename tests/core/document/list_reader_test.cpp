// Reading digest-list files: the byte-level line reader, the fields taken by
// position, the resolution of recorded paths, failures to open, and what the
// two readers do with each line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/digest_document.h"

namespace provendex::testing {
namespace {

// A recorded line: the digest, a marker, the fixed timestamp and `path`.
std::string Recorded(const std::string& path, char marker = ':',
                     const std::string& digest = kAbcDigest) {
  return DigestLine(digest, marker, kFixedTimestamp, path);
}

// What a row expects in the list: a comment line, or a digest line for a path
// relative to the list's folder, loaded with ":".
struct Loaded {
  std::string pathOrComment;
  std::string digest = kAbcDigest;
};

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<Loaded> expected;
};

void PrintTo(const ReaderCase& row, std::ostream* out) { *out << row.name; }

std::vector<ReaderCase> ReaderCases() {
  const std::string longPath(4094 - 55, 'p');  // makes a line of exactly 4094 characters
  const std::string longestPath(kLongestListLine - 55, 'p');
  const std::string oddDigest = "not a digest, but 32 characters!";
  const std::string blankHash = " #" + std::string(30, 'f');
  return {
      {"CrLfLineEnds", Recorded("a") + "\r\n" + Recorded("b") + "\r\n", {{"a"}, {"b"}}},
      {"LfLineEnds", Recorded("a") + "\n" + Recorded("b") + "\n", {{"a"}, {"b"}}},
      {"MixedEndsAndNoLastLineFeed",
       Recorded("a") + "\r\n" + Recorded("b") + "\n" + Recorded("c"), {{"a"}, {"b"}, {"c"}}},
      {"CarriageReturnInsideALineIsDropped", Recorded("a\rb\r") + "\n", {{"ab"}}},
      {"NulEndsTheTextOfItsLine",
       Recorded("a") + std::string(1, '\0') + "dropped\n" + Recorded("b") + "\n", {{"a"}, {"b"}}},
      {"EndOfFileByteEndsTheFile", Recorded("a") + "\n\x1A" + Recorded("b") + "\n", {{"a"}}},
      {"EndOfFileByteInsideALine", Recorded("a") + "\x1A" + "b\n" + Recorded("c") + "\n", {{"a"}}},
      {"LineOf55CharactersIsSkippedOf56HasAOneCharacterPath",
       Recorded("") + "\n" + Recorded("x") + "\n", {{"x"}}},
      {"LineOf4094CharactersIsReadWholeAndSoIsTheNext",
       Recorded(longPath) + "\n" + Recorded("b") + "\n", {{longPath}, {"b"}}},
      {"LineOf4095CharactersIsReadWholeAndSoIsTheNext",
       Recorded(longPath + "q") + "\n" + Recorded("b") + "\n", {{longPath + "q"}, {"b"}}},
      {"LongestLineIsReadWholeAndSoIsTheNext",
       Recorded(longestPath) + "\n" + Recorded("b") + "\n", {{longestPath}, {"b"}}},
      {"LongestLineWithoutALastLineFeed", Recorded(longestPath), {{longestPath}}},
      // Digest columns that hold no digest make a line not understood.
      {"HashAloneIsACommentBlankThenHashIsNoDigestLine",
       "#\r\n" + Recorded("c", ':', blankHash) + "\r\n", {{"#"}}},
      {"TrailingBlanksBelongToThePath", Recorded("a  ") + "\r\n", {{"a  "}}},
      {"DigestColumnsMustHoldADigest", Recorded("a", ':', oddDigest) + "\n" + Recorded("b") + "\n", {{"b"}}},
      {"TheErrorTextIsADigest", Recorded("a", ':', std::string(kErrorText)) + "\n",
       {{"a", std::string(kErrorText)}}},
      {"RecordedChangeMarkerLoadsAsUnchanged", Recorded("a", '*') + "\n", {{"a"}}},
      {"SeparatorsMustBeThoseOfTheLayout",
       kAbcDigest + "?*?" + kFixedTimestamp + "???" + "a\n" + Recorded("b") + "\n", {{"b"}}},
      {"EmptyFile", "", {}},
      {"BlankLinesOnly", "\n\r\n\n", {}},
  };
}

class LineReaderTest : public ListFileTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(LineReaderTest, LoadsTheLinesByPosition) {
  const ReaderCase& row = GetParam();
  const std::string list = Write("list.md5", row.bytes);
  DigestDocument doc(front_, Options());

  ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));

  std::vector<std::string> expected;
  for (const Loaded& entry : row.expected) {
    expected.push_back(entry.pathOrComment.starts_with("#")
                           ? entry.pathOrComment
                           : DigestLine(entry.digest, ':', kFixedTimestamp, At(entry.pathOrComment)));
  }
  EXPECT_EQ(Lines(doc), expected);
  EXPECT_EQ(doc.CurrentFile(), list);
  EXPECT_EQ(doc.StatusText(), "Current file is now " + list);
  EXPECT_EQ(doc.SaveDialogFileName(), list);
}

INSTANTIATE_TEST_SUITE_P(Bytes, LineReaderTest, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines the readers cannot take are counted and named by number; the lines
// around them are read as ever.
struct NotUnderstoodCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> loaded;  // paths relative to the list's folder
  std::string message;              // after "<list>: "; empty when none is due
  std::uint64_t count;
  std::string endMessage = {};      // after "<list>: ", when a 0x1A ended the list before its last byte
};

void PrintTo(const NotUnderstoodCase& row, std::ostream* out) { *out << row.name; }

std::vector<NotUnderstoodCase> NotUnderstoodCases() {
  const std::string tooLong(kLongestListLine - 55 + 1, 'p');
  std::string manyShort;
  for (int i = 0; i < 25; ++i) manyShort += "note\n";
  return {
      {"NotesShortLinesAndABlankLine",
       "notes\nshort line\n" + Recorded("a") + "\n\n" + Recorded("") + "\n", {"a"},
       "3 lines were not understood (lines 1, 2, 5)", 3},
      {"OneLineOfNulBytes", std::string(100, '\0') + "\n" + Recorded("a") + "\n", {"a"},
       "1 line was not understood (line 1)", 1},
      {"ALineLongerThanAnyWrittenIsSkippedAndReadingGoesOn",
       Recorded(tooLong) + "\r\n" + Recorded("b") + "\r\n", {"b"}, "1 line was not understood (line 1)", 1},
      {"AnOverLongLastLineWithoutLineFeed", Recorded("b") + "\n" + Recorded(tooLong), {"b"},
       "1 line was not understood (line 2)", 1},
      {"EndOfFileByteInsideAnOverLongLine",
       Recorded(tooLong) + "\x1A\n" + Recorded("b") + "\n", {}, "1 line was not understood (line 1)", 1,
       "the byte 0x1A on line 1 ends the list; what follows it was not read"},
      {"MoreThanTwentyShowTheFirstTwenty", manyShort,
       {},
       "25 lines were not understood (lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, "
       "18, 19, 20 and 5 more)",
       25},
      {"EmptyAndCarriageReturnOnlyLinesAreNoLoss", "\n\r\n\r\r\n" + Recorded("a") + "\n", {"a"}, "", 0},
      {"TheTextAfterAnEndOfFileByteIsNotLookedAtButSaidToBeThere", Recorded("a") + "\n\x1Anotes\n", {"a"}, "", 0,
       "the byte 0x1A on line 2 ends the list; what follows it was not read"},
      {"AnEndOfFileByteAsTheLastByteEndsNothing", Recorded("a") + "\n\x1A", {"a"}, "", 0},
  };
}

class NotUnderstoodTest : public ListFileTest, public ::testing::WithParamInterface<NotUnderstoodCase> {};

TEST_P(NotUnderstoodTest, TheReadersSayWhichLinesTheyCouldNotTake) {
  const NotUnderstoodCase& row = GetParam();
  const std::string list = Write("x.md5", row.bytes);
  std::vector<std::string> expected;
  for (const std::string& path : row.loaded) expected.push_back(Recorded(At(path)));

  for (const bool processing : {false, true}) {
    SCOPED_TRACE(processing ? "processing" : "loading");
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    if (processing) {
      doc.OpenDigestFile(list, false);
    } else {
      ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));
      EXPECT_EQ(Lines(doc), expected);
    }
    EXPECT_EQ(doc.Count(), static_cast<int>(expected.size()));
    EXPECT_EQ(doc.Report().linesNotUnderstood, row.count);
    // A file of which nothing was understood is no list: it does not become
    // the current file, so that no Save writes over it.
    const bool nothingUnderstood = row.loaded.empty() && row.count > 0;
    EXPECT_EQ(doc.CurrentFile(), nothingUnderstood ? "" : list);
    std::vector<std::string> expectedBoxes;
    for (const std::string& message : {row.message, row.endMessage}) {
      if (!message.empty()) expectedBoxes.push_back(list + ": " + message);
    }
    ASSERT_EQ(front.boxes.size(), expectedBoxes.size());
    for (std::size_t i = 0; i < expectedBoxes.size(); ++i) {
      EXPECT_EQ(front.boxes[i].text, expectedBoxes[i]);
      EXPECT_EQ(front.boxes[i].caption, nothingUnderstood ? "Provendex" : "x.md5 - Provendex");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, NotUnderstoodTest, ::testing::ValuesIn(NotUnderstoodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFileTest, PendingMessagesRunAfterEveryLineOrEveryNonCommentLine) {
  // Lines: a comment, a digest line, a short line (skipped), and the empty
  // line of the last, failing read.
  const std::string list = Write("list.md5", "#c\n" + Recorded("a") + "\n" + Recorded("") + "\n");
  DigestDocument loading(front_, Options());
  loading.OpenDigestFileLessProcessing(list);
  EXPECT_EQ(front_.pendingMessageRuns, 3);

  ScriptedFrontEnd processingFront;
  DigestDocument processing(processingFront, Options());
  processing.OpenDigestFile(list, false);
  EXPECT_EQ(processingFront.pendingMessageRuns, 4);

  // A last line of 4094 characters with no line feed is a last line like any
  // other: one more read, which meets the end of the file, follows it.
  const std::string full = Write("full.md5", Recorded(std::string(4094 - 55, 'p')));
  ScriptedFrontEnd fullFront;
  DigestDocument fullLine(fullFront, Options());
  fullLine.OpenDigestFileLessProcessing(full);
  EXPECT_EQ(fullLine.Count(), 1);
  EXPECT_EQ(fullFront.pendingMessageRuns, 2);
}

TEST_F(ListFileTest, AListThatCannotBeOpenedChangesNothing) {
  const std::string folder = At("folder.md5");
  fs::create_directories(folder);
  const std::string fifo = At("fifo.md5");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // opening it must not wait for a writer

  for (const std::string& path : {At("missing.md5"), folder, fifo, std::string("/dev/null"), std::string()}) {
    for (const bool processing : {false, true}) {
      SCOPED_TRACE(path + (processing ? " (processing)" : " (loading)"));
      ScriptedFrontEnd front;
      DigestDocument doc(front, Options());
      doc.StoreEntry("/kept", kFixedTimestamp, kAbcDigest);
      doc.SetCurrentFile("/lists/photos.md5");
      doc.SetStatusText("before");

      if (processing) {
        doc.OpenDigestFile(path, false);
      } else {
        EXPECT_FALSE(doc.OpenDigestFileLessProcessing(path));
      }

      ASSERT_EQ(front.boxes.size(), 1u);
      EXPECT_EQ(front.boxes[0].kind, "information");
      EXPECT_EQ(front.boxes[0].text, "Error opening " + path);
      EXPECT_EQ(front.boxes[0].caption, "photos.md5 - Provendex");
      EXPECT_EQ(Lines(doc), std::vector<std::string>{DigestLine(kAbcDigest, ':', kFixedTimestamp, "/kept")});
      EXPECT_EQ(doc.StatusText(), "before");
      EXPECT_EQ(doc.CurrentFile(), "/lists/photos.md5");
      EXPECT_EQ(doc.Report().listOpenFailures, 1u);
      EXPECT_EQ(front.pendingMessageRuns, 0);
    }
  }
}

TEST_F(ListFileTest, PosixPathsResolveAgainstTheListFolder) {
  const std::string list = Write("lists/x.md5", Recorded("sub/a") + "\n" + Recorded("/abs/b") + "\n" +
                                                    Recorded("../c") + "\n" + Recorded("C:\\d") + "\n");
  DigestDocument doc(front_, Options());
  ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{
                            Recorded(At("lists/sub/a")), Recorded("/abs/b"),
                            Recorded(At("lists/../c")),  // joined, never normalised
                            Recorded(At("lists/C:\\d")),  // ":" and "\" are ordinary here
                        }));
}

TEST_F(ListFileTest, AListGivenByABareNameLeavesRelativePathsAsRecorded) {
  Write("x.md5", Recorded("sub/a") + "\n" + Recorded("/abs/b") + "\n");
  WorkingDirectory inRoot(root_);
  DigestDocument doc(front_, Options());
  ASSERT_TRUE(doc.OpenDigestFileLessProcessing("x.md5"));
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{Recorded("sub/a"), Recorded("/abs/b")}));
  EXPECT_EQ(doc.CurrentFile(), "x.md5");
}

// Under the Windows rule set a list named C:\Lists\photos.md5 is, on this
// system, a file of that literal name in the working directory: enough to
// read it through the same reader.
TEST_F(ListFileTest, WindowsPathsResolveAgainstTheListFolderAndDrive) {
  WorkingDirectory inRoot(root_);
  struct Case {
    std::string list;
    std::string recorded;
    std::string full;
  };
  const std::vector<Case> cases = {
      {"C:\\Lists\\photos.md5", "2001\\a.jpg", "C:\\Lists\\2001\\a.jpg"},
      {"C:\\Lists\\photos.md5", "\\Data\\a.jpg", "C:\\Data\\a.jpg"},
      {"C:\\Lists\\photos.md5", "/Data/a.jpg", "C:/Data/a.jpg"},
      {"C:\\Lists\\photos.md5", "D:\\a.jpg", "D:\\a.jpg"},
      {"C:\\Lists\\photos.md5", "\\\\srv\\pub\\a.jpg", "\\\\srv\\pub\\a.jpg"},
      {"\\\\srv\\pub\\lists\\x.md5", "\\a.jpg", "\\\\srv\\pub\\a.jpg"},
      {"\\\\srv\\pub\\lists\\x.md5", "a.jpg", "\\\\srv\\pub\\lists\\a.jpg"},
      {"x.md5", "\\a.jpg", "\\a.jpg"},
      {"x.md5", "a.jpg", "a.jpg"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.list + " records " + row.recorded);
    WriteBytes(row.list, Recorded(row.recorded) + "\r\n");
    DigestDocument doc(front_, Options(PathRules::Windows));
    ASSERT_TRUE(doc.OpenDigestFileLessProcessing(row.list));
    EXPECT_EQ(Lines(doc), std::vector<std::string>{Recorded(row.full)});
  }
}

TEST_F(ListFileTest, ReadingMergesIntoTheLinesAlreadyThere) {
  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("a"), "01/01/01 00:00:00", std::string(32, '0'));
  doc.AddCommentLine("#HELLO");
  doc.SetSelected(0, true);
  doc.SetSelected(1, false);

  const std::string list = Write("list.md5", Recorded("b") + "\n" + Recorded("a", '*') + "\n#hello\n");
  ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));

  EXPECT_EQ(Lines(doc), (std::vector<std::string>{Recorded(At("a")), "#HELLO", Recorded(At("b"))}));
  EXPECT_FALSE(doc.Selected(0));  // rewritten in place
  EXPECT_TRUE(doc.Selected(1));   // the comment met again in other letter case
  EXPECT_FALSE(doc.Selected(2));
}

TEST_F(ListFileTest, OpenDigestFileRedigestsEveryFileAgainstTheRecordedDigest) {
  Write("data/same.txt", "abc");
  Write("data/changed.txt", "abd");
  Write("data/folder/inside.txt", "abc");
  const std::string list = Write("list.md5", "#kept\r\n" +
                                                 Recorded("data/same.txt", '*') + "\r\n" +
                                                 Recorded("data/changed.txt") + "\r\n" +
                                                 Recorded("data/missing.txt") + "\r\n" +
                                                 Recorded("data/folder") + "\r\n");
  DigestDocument doc(front_, Options());
  doc.OpenDigestFile(list, /*updateMode=*/true);

  const std::string changedDigest = "4911e516e5aa21d327512e0c8b197616";  // MD5("abd")
  ASSERT_EQ(doc.Count(), 5);
  EXPECT_EQ(doc.Line(0), "#kept");
  EXPECT_EQ(doc.Line(1), Recorded(At("data/same.txt")));
  EXPECT_EQ(doc.Line(2), DigestLine(changedDigest, '*', kFixedTimestamp, At("data/changed.txt")));
  EXPECT_EQ(doc.Line(3), DigestLine(std::string(kErrorText), '*', kFixedTimestamp, At("data/missing.txt")));
  // A name the list records is a file: now a folder, it cannot be read, and
  // nothing below it takes its place.
  EXPECT_EQ(doc.Line(4), DigestLine(std::string(kErrorText), '*', kFixedTimestamp, At("data/folder")));
  EXPECT_EQ(doc.CurrentFile(), list);
  EXPECT_EQ(doc.Report().changedLines, 3u);
  EXPECT_EQ(doc.Report().errorLines, 2u);
}

// A command run from a pending message may start a second read; each read
// keeps its own file, line, folder and drive.
TEST_F(ListFileTest, ASecondReadStartedBetweenLinesLeavesTheFirstAlone) {
  const std::string first = Write("one/first.md5", Recorded("a") + "\n" + Recorded("b") + "\n");
  const std::string second = Write("two/second.md5", Recorded("c") + "\n");
  DigestDocument doc(front_, Options());
  bool started = false;
  front_.onPendingMessages = [&] {
    if (started) return;
    started = true;
    doc.OpenDigestFileLessProcessing(second);
  };

  ASSERT_TRUE(doc.OpenDigestFileLessProcessing(first));
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{Recorded(At("one/a")), Recorded(At("two/c")),
                                                  Recorded(At("one/b"))}));
  EXPECT_EQ(doc.CurrentFile(), first);
}

}  // namespace
}  // namespace provendex::testing
