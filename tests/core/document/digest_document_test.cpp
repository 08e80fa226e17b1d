// The digest list: processing files into lines, finding, storing, comments,
// markers, selection and the current file.
#include "provendex/digest_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "deep_folder_chain.h"
#include "fixed_options.h"
#include "recording_provider.h"
#include "scripted_front_end.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

// MD5 of the three bytes "abc", in the lower-case hex the document writes. The case table below
// keeps pointers from c_str() into these two strings, so they must stay at namespace scope and
// unchanged while the tests run.
const std::string kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";
const std::string kXyzDigest = "d16fb36f0911f878998c136191af705e";

std::tm MomentAt(int hour, int minute, int second) { return testing::FixedMoment(hour, minute, second); }

class DigestDocumentTest : public testing::TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    now_ = MomentAt(1, 52, 44);
  }

  // The clock stands at now_, which a test may move.
  DigestDocument::Options TestOptions() {
    // The lambda captures the fixture rather than a copy of the time, so now_ is read at the
    // moment the clock is called.
    return testing::FixedOptions(PathRules::Posix, [this] { return now_; });
  }

  std::tm now_{};
  // Tests set callbacks on this object after the document has been built on it and expect them to
  // be called, so the document must go on using this same front end.
  testing::ScriptedFrontEnd front_;
};

TEST_F(DigestDocumentTest, NewFileGivesADigestLineInFixedColumnsSelected) {
  DigestDocument doc(front_, TestOptions());
  const std::string path = Write("a.txt", "abc");
  doc.ProcessFile(path, "", false);

  ASSERT_EQ(doc.Count(), 1);
  // The columns add up as 32 characters of digest, a blank, the marker in column 34, a blank, 17
  // characters of date and time in columns 36 to 52, then " : ", which puts the path at column 56.
  EXPECT_EQ(doc.Line(0), kAbcDigest + " : 12/15/26 01:52:44 : " + path);
  // Column constants count from 1 and string indexes from 0, hence the subtraction here and in the
  // other tests.
  EXPECT_EQ(doc.Line(0)[kMarkerColumn - 1], ':');
  EXPECT_EQ(LinePath(doc.Line(0)), path);
  EXPECT_TRUE(doc.Selected(0));
  EXPECT_EQ(doc.StatusText(), "Finished");
}

// Each row processes the same file a few times, changing its content or the
// expected digest in between, and checks the line after the last step.
struct ProcessStep {
  const char* content;   // written before the step; nullptr removes the file
  const char* expected;  // expected digest passed to ProcessFile
};
struct ProcessCase {
  const char* name;
  std::vector<ProcessStep> steps;
  std::string digest;
  char marker;
  bool selected;
};

class ProcessFileTable : public DigestDocumentTest,
                         public ::testing::WithParamInterface<ProcessCase> {};

// One document lives through all the steps of a row, so a later step meets the line left by an
// earlier one. The checks look at the final state alone.
TEST_P(ProcessFileTable, LineAfterTheLastStep) {
  const ProcessCase& c = GetParam();
  DigestDocument doc(front_, TestOptions());
  const std::string path = (fs::path(root_) / "f.bin").string();
  for (const ProcessStep& step : c.steps) {
    // The pointer is tested, not the text: an empty string would write an empty file, while
    // nullptr takes the file away.
    if (step.content) {
      // The temporary stream truncates the old content and closes at the end of the statement, so
      // the bytes are on disk before ProcessFile reads them.
      std::ofstream(path, std::ios::binary) << step.content;
    } else {
      // Removing a file that does not exist returns false without throwing, which lets a row begin
      // with a removal.
      fs::remove(path);
    }
    doc.ProcessFile(path, step.expected, false);
  }
  ASSERT_EQ(doc.Count(), 1) << "a file processed again keeps one line";
  EXPECT_EQ(std::string(LineDigest(doc.Line(0))), c.digest);
  EXPECT_EQ(doc.Line(0)[kMarkerColumn - 1], c.marker);
  EXPECT_EQ(doc.Selected(0), c.selected);
  EXPECT_EQ(LinePath(doc.Line(0)), path);
  EXPECT_EQ(doc.StatusText(), "Finished");
}

const std::string kError(kErrorText);

// The marker tells whether the new digest text differs from what it is compared with: the expected
// digest if one is given, otherwise the text already in the line. In ChangedThenAgain the second
// step compares xyz with the stored abc digest and writes '*'; the third compares xyz with xyz and
// returns to ':'. The error text takes part like a digest, so MissingThenReadable ends with '*'.
// The comparison is exact, so an upper-case expected digest counts as different. A line with the
// error text ends up unselected, whatever its marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessFileTable,
    ::testing::Values(
        ProcessCase{"New", {{"abc", ""}}, kAbcDigest, ':', true},
        ProcessCase{"AgainUnchanged", {{"abc", ""}, {"abc", ""}}, kAbcDigest, ':', true},
        ProcessCase{"AgainChanged", {{"abc", ""}, {"xyz", ""}}, kXyzDigest, '*', true},
        ProcessCase{"ChangedThenAgain", {{"abc", ""}, {"xyz", ""}, {"xyz", ""}}, kXyzDigest, ':', true},
        ProcessCase{"ExpectedEqual", {{"abc", kAbcDigest.c_str()}}, kAbcDigest, ':', true},
        ProcessCase{"ExpectedDifferent", {{"abc", kXyzDigest.c_str()}}, kAbcDigest, '*', true},
        ProcessCase{"ExpectedUpperCase", {{"abc", "900150983CD24FB0D6963F7D28E17F72"}}, kAbcDigest, '*', true},
        ProcessCase{"ExistingLineExpectedWins", {{"abc", ""}, {"abc", kXyzDigest.c_str()}}, kAbcDigest, '*', true},
        ProcessCase{"Missing", {{nullptr, ""}}, kError, ':', false},
        ProcessCase{"MissingAgain", {{nullptr, ""}, {nullptr, ""}}, kError, ':', false},
        ProcessCase{"MissingExpected", {{nullptr, kAbcDigest.c_str()}}, kError, '*', false},
        ProcessCase{"MissingThenReadable", {{nullptr, ""}, {"abc", ""}}, kAbcDigest, '*', true},
        ProcessCase{"ReadableThenMissing", {{"abc", ""}, {nullptr, ""}}, kError, '*', false}),
    [](const ::testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

TEST_F(DigestDocumentTest, FolderGivesOneLinePerFileAtEveryDepthAndNoneForItself) {
  DigestDocument doc(front_, TestOptions());
  Write("tree/a.txt", "abc");
  Write("tree/sub/b.txt", "xyz");
  Write("tree/sub/deeper/c.txt", "");
  const std::string folder = root_ + "/tree";
  doc.ProcessFile(folder, "", false);

  ASSERT_EQ(doc.Count(), 3);
  std::vector<std::string> paths;
  for (int i = 0; i < doc.Count(); ++i) {
    paths.emplace_back(LinePath(doc.Line(i)));
    EXPECT_TRUE(doc.Selected(i));
  }
  // The order in which a folder walk meets its entries is not part of what is tested, so the paths
  // are sorted before they are compared.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{folder + "/a.txt", folder + "/sub/b.txt",
                                             folder + "/sub/deeper/c.txt"}));
}

// With no file inside, no line is written and the status stays at the text set for the folder
// instead of moving on to "Finished".
TEST_F(DigestDocumentTest, EmptyFolderWritesNothingAndKeepsProcessingStatus) {
  DigestDocument doc(front_, TestOptions());
  fs::create_directories(root_ + "/empty");
  doc.ProcessFile(root_ + "/empty", "", false);
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.StatusText(), "Processing : " + root_ + "/empty");
}

TEST_F(DigestDocumentTest, PathIsConvertedToItsLongFormBeforeLookup) {
  DigestDocument doc(front_, TestOptions());
  const std::string path = Write("a.txt", "abc");
  doc.ProcessFile(path, "", false);
  // With x in place the unconverted spelling also opens a.txt, so the file is readable either way.
  // A second line would mean that the lookup had used the path as typed.
  fs::create_directories(root_ + "/x");
  doc.ProcessFile(root_ + "/./x/..//a.txt", "", false);
  ASSERT_EQ(doc.Count(), 1);
  EXPECT_EQ(LinePath(doc.Line(0)), path);
}

// Neither file exists, so both calls give error lines and the result does not depend on whether
// the file system itself distinguishes case.
TEST_F(DigestDocumentTest, PathsDifferingInCaseAreDifferentEntries) {
  DigestDocument doc(front_, TestOptions());
  doc.ProcessFile(root_ + "/Missing.txt", "", false);
  doc.ProcessFile(root_ + "/missing.txt", "", false);
  EXPECT_EQ(doc.Count(), 2);
}

TEST_F(DigestDocumentTest, PathWithTrailingBlanksAndNonUtf8BytesIsKeptByteForByte) {
  DigestDocument doc(front_, TestOptions());
  // The bytes E9 and FF do not form valid UTF-8 here, and the name ends in two blanks. Trimming or
  // re-encoding the path would name a different file and give the error text instead of the
  // digest.
  const std::string odd = Write("caf\xe9 \xff  ", "abc");
  doc.ProcessFile(odd, "", false);
  ASSERT_EQ(doc.Count(), 1);
  EXPECT_EQ(LinePath(doc.Line(0)), odd);
  EXPECT_EQ(std::string(LineDigest(doc.Line(0))), kAbcDigest);
}

// An empty path is treated as an unreadable file, not ignored. Its line ends right after the last
// " : ", and the lookup must accept the empty string as a key, or the second call would append
// another line.
TEST_F(DigestDocumentTest, EmptyPathGivesTheErrorTextWithAnEmptyPath) {
  DigestDocument doc(front_, TestOptions());
  doc.ProcessFile("", "", false);
  ASSERT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.Line(0), kError + " : 12/15/26 01:52:44 : ");
  doc.ProcessFile("", "", false);
  EXPECT_EQ(doc.Count(), 1) << "found again by its empty path";
}

// Nothing ever writes to the pipe, so a plain blocking open for reading would hang the test.
// /dev/null opens at once and reads as empty, so it would get the digest of no bytes unless the
// kind of file were taken into account.
TEST_F(DigestDocumentTest, PipeAndDeviceGetTheErrorTextWithoutBlocking) {
  DigestDocument doc(front_, TestOptions());
  const std::string fifo = root_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  doc.ProcessFile(fifo, "", false);
  doc.ProcessFile("/dev/null", "", false);
  ASSERT_EQ(doc.Count(), 2);
  EXPECT_EQ(std::string(LineDigest(doc.Line(0))), kError);
  EXPECT_EQ(std::string(LineDigest(doc.Line(1))), kError);
}

TEST_F(DigestDocumentTest, LineWrittenAtMidnightStillShowsTheTime) {
  now_ = MomentAt(0, 0, 0);
  DigestDocument doc(front_, TestOptions());
  doc.ProcessFile(Write("a.txt", "abc"), "", false);
  EXPECT_EQ(std::string(LineTimestamp(doc.Line(0))), "12/15/26 00:00:00");
  // The path starts with a slash, so finding one in the path column shows that the timestamp kept
  // its full width at midnight.
  EXPECT_EQ(doc.Line(0).substr(kPathColumn - 1, 1), "/");
}

TEST_F(DigestDocumentTest, CommentLinesAreNeverFoundReprocessedOrCleared) {
  DigestDocument doc(front_, TestOptions());
  const std::string path = Write("a.txt", "abc");
  // One '#' and 54 dashes fill columns 1 to 55, so the path stands where a digest line has it.
  // Only the leading '#' keeps the line from matching a lookup by position, and column 34 holds a
  // dash that clearing the marker would overwrite.
  const std::string comment = "#" + std::string(54, '-') + path;  // path text from column 56
  doc.AddCommentLine(comment);
  EXPECT_EQ(doc.FindEntry(path), -1);

  // A known status text shows whether ReprocessEntry did any work: processing a file would have
  // replaced it.
  doc.SetStatusText("before");
  doc.ReprocessEntry(0, false);
  doc.ClearMarker(0);
  doc.ClearAllMarkers();
  EXPECT_EQ(doc.Line(0), comment);
  EXPECT_EQ(doc.StatusText(), "before");
  EXPECT_TRUE(doc.Selected(0)) << "ClearAllMarkers keeps a comment's selection";
}

TEST_F(DigestDocumentTest, AddCommentLineIgnoresCaseAndSelectsTheLineThere) {
  DigestDocument doc(front_, TestOptions());
  doc.AddCommentLine("# Photos 2001");
  // Clearing the selection here means that the final check can succeed only if the second
  // AddCommentLine selected the line it found.
  doc.DeselectAll();
  doc.AddCommentLine("# PHOTOS 2001");
  ASSERT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.Line(0), "# Photos 2001");
  EXPECT_TRUE(doc.Selected(0));
}

// Sets LC_CTYPE for one scope, as a user's locale would.
class CharacterLocale {
 public:
  // Passing nullptr asks for the current locale without changing it. The name is copied at once
  // because a later setlocale call may overwrite the returned text.
  explicit CharacterLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    set_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  // The locale belongs to the whole process, so leaving it changed would affect the tests that run
  // afterwards.
  ~CharacterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  // A copy would restore the old locale a second time, possibly while another scope still relies
  // on its own.
  CharacterLocale(const CharacterLocale&) = delete;
  CharacterLocale& operator=(const CharacterLocale&) = delete;
  // False when the system does not have the named locale; setlocale then leaves the current one in
  // force.
  bool Set() const { return set_; }

 private:
  std::string previous_;
  bool set_ = false;
};

TEST_F(DigestDocumentTest, CommentsAreTheSameInAnyLetterCaseOfTheLocale) {
  struct Case {
    const char* locale;
    std::string first;
    std::string second;
    bool same;
  };
  const std::vector<Case> cases = {
      {"C.UTF-8", "# \xC3\x84rger", "# \xC3\xA4rger", true},           // "Ärger", "ärger"
      {"C.UTF-8", "# \xC3\x84RGER", "# \xC3\xA4rger", true},
      {"C.UTF-8", "# \xCE\xA3\xCE\xA9", "# \xCF\x83\xCF\x89", true},  // Greek "ΣΩ", "σω"
      {"C.UTF-8", "# \xC3\x84rger", "# \xC3\x85rger", false},          // "Ä" and "Å" differ
      // Not valid UTF-8: the bytes are compared as they are, the letters
      // around them still without regard to case.
      {"C.UTF-8", "# \xC4rger", "# \xE4rger", false},
      {"C.UTF-8", "# \xC4RGER", "# \xC4rger", true},
      {"C.UTF-8", "# \xC3", "# \xC3\x84", false},
      // Without a multi-byte locale only ASCII letters fold.
      {"C", "# \xC3\x84rger", "# \xC3\xA4rger", false},
      {"C", "# ABC", "# abc", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.locale) + ": " + row.first + " / " + row.second);
    // Declared before the document, so both comments of the row are added under its locale, and
    // the previous locale returns at the end of each round.
    CharacterLocale locale(row.locale);
    ASSERT_TRUE(locale.Set());
    DigestDocument doc(front_, TestOptions());
    doc.AddCommentLine(row.first);
    doc.AddCommentLine(row.second);
    EXPECT_EQ(doc.Count(), row.same ? 1 : 2);
    // Whether or not the second text was taken as equal, the first one keeps its place and its
    // original spelling.
    EXPECT_EQ(doc.Line(0), row.first);
  }
}

TEST_F(DigestDocumentTest, CommentsAreFoundAgainAfterLinesAreRemovedOrReplaced) {
  DigestDocument doc(front_, TestOptions());
  doc.AddCommentLine("#one");
  doc.StoreEntry("/a", "01/01/01 00:00:00", kAbcDigest);
  doc.AddCommentLine("#two");
  doc.DeleteLine(0);
  doc.AddCommentLine("#ONE");  // gone: appended again
  doc.AddCommentLine("#TWO");  // moved up to line 1: found there
  EXPECT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.Line(1), "#two");
  EXPECT_EQ(doc.Line(2), "#ONE");

  doc.DeselectAll();
  doc.SetSelected(2, true);
  doc.DeleteSelectedLines();
  doc.AddCommentLine("#one");
  EXPECT_EQ(doc.Count(), 3);
  // The next comment must be appended to the emptied list; a position remembered from before Clear
  // would point at a line that no longer exists.
  doc.Clear();
  doc.AddCommentLine("#two");
  EXPECT_EQ(doc.Count(), 1);
}

TEST_F(DigestDocumentTest, StoreEntryReplacesInPlaceWithColonAndUnselected) {
  DigestDocument doc(front_, TestOptions());
  const std::string path = root_ + "/gone.txt";
  doc.StoreEntry("/other", "01/01/01 00:00:00", kXyzDigest);
  doc.ProcessFile(path, kAbcDigest, false);  // missing: error text, "*"
  ASSERT_EQ(doc.Line(1)[kMarkerColumn - 1], '*');
  // An unreadable file leaves its line unselected, so the line is selected by hand to make the
  // effect of StoreEntry on the selection visible.
  doc.SetSelected(1, true);
  doc.SetStatusText("kept");

  doc.StoreEntry(path, "02/03/04 05:06:07", kAbcDigest);
  ASSERT_EQ(doc.Count(), 2);
  // Digest, time and marker are all replaced: the error text goes, and '*' becomes ':' without any
  // comparison with the old line.
  EXPECT_EQ(doc.Line(1), kAbcDigest + " : 02/03/04 05:06:07 : " + path);
  EXPECT_FALSE(doc.Selected(1));
  EXPECT_EQ(doc.StatusText(), "kept");

  doc.StoreEntry("/new", "02/03/04 05:06:07", kAbcDigest);
  ASSERT_EQ(doc.Count(), 3);
  EXPECT_FALSE(doc.Selected(2));
}

TEST_F(DigestDocumentTest, ClearMarkerChangesOnlyColumn34AndUnselects) {
  DigestDocument doc(front_, TestOptions());
  const std::string path = Write("a.txt", "abc");
  doc.ProcessFile(path, kXyzDigest, false);
  std::string expected(doc.Line(0));
  ASSERT_EQ(expected[kMarkerColumn - 1], '*');
  expected[kMarkerColumn - 1] = ':';
  doc.ClearMarker(0);
  EXPECT_EQ(doc.Line(0), expected);
  EXPECT_FALSE(doc.Selected(0));

  doc.StoreEntry("/short", "", "x");  // a line shorter than 34 characters is left alone
  const std::string shortLine(doc.Line(1));
  doc.ClearMarker(1);
  doc.ClearMarker(7);
  doc.ClearMarker(-1);
  EXPECT_EQ(doc.Line(1), shortLine);
}

TEST_F(DigestDocumentTest, ReprocessAllVisitsLinesAppendedDuringTheLoop) {
  DigestDocument doc(front_, TestOptions());
  const std::string path = Write("a.txt", "abc");
  // A line whose path is not in its long form: re-digesting it appends a line
  // for the converted path, which the loop must visit too.
  doc.StoreEntry(root_ + "/./a.txt", "01/01/01 00:00:00", kAbcDigest);
  doc.AddCommentLine("# note");
  doc.DeselectAll();

  int digestsTaken = 0;
  struct CountingProvider : DigestProvider {
    // A local struct cannot use the enclosing function's local variables, so the counter is
    // reached through a pointer, which must be set before the first digest.
    int* count;
    bool Digest(const std::string& p, std::string& text) override {
      // Counts the request, then passes it to the real provider so that the lines get true
      // digests.
      ++*count;
      return FileDigestProvider().Digest(p, text);
    }
  } counting;
  counting.count = &digestsTaken;
  doc.SetDigestProvider(&counting);
  doc.ReprocessAll(false);

  ASSERT_EQ(doc.Count(), 3);
  EXPECT_EQ(LinePath(doc.Line(2)), path);
  EXPECT_EQ(digestsTaken, 2) << "the appended line is re-digested as well";
  EXPECT_FALSE(doc.Selected(1)) << "the comment keeps its (cleared) selection";
  EXPECT_TRUE(doc.Selected(2));
}

TEST_F(DigestDocumentTest, FindEntryAgreesWithAScanFromTheTop) {
  // Random edits (append, store, rewrite, delete, comments) against a naive
  // scan of the lines: the index must never disagree.
  DigestDocument doc(front_, TestOptions());
  // The fixed seed gives the same sequence on each run, so a failing step number can be
  // reproduced.
  std::mt19937 random(20261215);
  // The reference answer: the first line that is not a comment and has exactly this path, or -1.
  auto naive = [&doc](const std::string& p) {
    for (int i = 0; i < doc.Count(); ++i)
      if (!IsCommentLine(doc.Line(i)) && LinePath(doc.Line(i)) == p) return i;
    return -1;
  };
  for (int step = 0; step < 3000; ++step) {
    // Just 50 different paths, so over 3000 steps the edits often hit paths that are already
    // listed or were deleted earlier.
    const std::string path = "/p/" + std::to_string(random() % 50);
    switch (random() % 6) {
      case 0: doc.StoreEntry(path, "01/01/01 00:00:00", kAbcDigest); break;
      case 1: doc.AddCommentLine("#" + std::string(55, ' ') + path); break;
      // The check for an empty list also keeps the remainder from dividing by zero.
      case 2: if (doc.Count()) doc.DeleteLine(static_cast<int>(random() % doc.Count())); break;
      case 3: if (doc.Count()) doc.ClearMarker(static_cast<int>(random() % doc.Count())); break;
      // Comments added since the last such step are still selected, so this can remove several
      // scattered lines at once, not just the one picked here.
      case 4: if (doc.Count()) { doc.SetSelected(static_cast<int>(random() % doc.Count()), true); doc.DeleteSelectedLines(); } break;
      default: break;
    }
    ASSERT_EQ(doc.FindEntry(path), naive(path)) << "step " << step;
  }
}

TEST_F(DigestDocumentTest, DeleteSelectedLinesKeepsTheOthersInOrder) {
  DigestDocument doc(front_, TestOptions());
  for (int i = 0; i < 300; ++i) doc.StoreEntry("/f" + std::to_string(i), "01/01/01 00:00:00", kAbcDigest);
  // Every other line is selected, so the list splits into 150 separate runs of one line each.
  for (int i = 0; i < 300; i += 2) doc.SetSelected(i, true);  // many runs: removed in one pass
  doc.DeleteSelectedLines();
  ASSERT_EQ(doc.Count(), 150);
  EXPECT_EQ(doc.SelectedCount(), 0);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(LinePath(doc.Line(i)), "/f" + std::to_string(2 * i + 1));
  EXPECT_EQ(doc.FindEntry("/f7"), 3);
  EXPECT_EQ(doc.FindEntry("/f8"), -1);
}

TEST_F(DigestDocumentTest, SetCurrentFileAndCloseCurrentFile) {
  DigestDocument doc(front_, TestOptions());
  doc.SetCurrentFile("/home/ann/lists/photos.md5");
  EXPECT_EQ(doc.Caption(), "photos.md5 - Provendex");
  EXPECT_EQ(doc.ApplicationTitle(), "photos.md5 - Provendex");
  EXPECT_EQ(doc.StatusText(), "Current file is now /home/ann/lists/photos.md5");

  // A line is stored first so that the count of zero afterwards shows that closing the file also
  // empties the list.
  doc.StoreEntry("/x", "01/01/01 00:00:00", kAbcDigest);
  doc.CloseCurrentFile();
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.CurrentFile(), "");
  EXPECT_EQ(doc.Caption(), "Provendex");
  EXPECT_EQ(doc.ApplicationTitle(), "Provendex");
  EXPECT_EQ(doc.StatusText(), "There is no current file");
}

// Running out of room is reported by an exception that leaves ProcessFile in the middle of the
// walk. Lines already written must stay complete and findable.
TEST_F(DigestDocumentTest, FullListRefusesALineAndKeepsTheLinesWrittenBefore) {
  DigestDocument::Options options = TestOptions();
  options.lineLimit = 2;
  DigestDocument doc(front_, options);
  Write("tree/1", "a");
  Write("tree/2", "b");
  Write("tree/3", "c");
  try {
    doc.ProcessFile(root_ + "/tree", "", false);
    // FAIL returns from the test instead of throwing, so the catch block below cannot swallow it.
    FAIL() << "the third line must not fit";
  } catch (const ListInsertError& error) {
    EXPECT_STREQ(error.what(), "Unable to insert a line");
  }
  EXPECT_EQ(doc.Count(), 2);
  // Which two files came first depends on the walk, so the path is taken from the line itself
  // instead of being named here.
  EXPECT_EQ(doc.FindEntry(std::string(LinePath(doc.Line(1)))), 1);
}

// The report adds up over three separate calls. The missing file had no expected digest and no
// earlier line, so it counts as an error but not as a change.
TEST_F(DigestDocumentTest, RunReportCountsChangedAndUnreadableLines) {
  DigestDocument doc(front_, TestOptions());
  doc.ProcessFile(Write("a", "abc"), "", false);
  doc.ProcessFile(Write("b", "abc"), kXyzDigest, false);
  doc.ProcessFile(root_ + "/missing", "", false);
  EXPECT_EQ(doc.Report().linesWritten, 3u);
  EXPECT_EQ(doc.Report().changedLines, 1u);
  EXPECT_EQ(doc.Report().errorLines, 1u);
}

TEST_F(DigestDocumentTest, WholeTextEndsEveryLineWithCrLf) {
  DigestDocument doc(front_, TestOptions());
  EXPECT_EQ(doc.WholeText(), "");
  doc.AddCommentLine("#one");
  doc.AddCommentLine("#two");
  // The last line gets its CR LF too, so the text is a plain concatenation of ended lines and an
  // empty list gives an empty text.
  EXPECT_EQ(doc.WholeText(), "#one\r\n#two\r\n");
}

TEST(TemporaryNumbers, CountFromOneAndSkipZeroAfterWrapping) {
  testing::ScriptedFrontEnd front;
  DigestDocument doc(front);
  EXPECT_EQ(doc.NextTemporaryNumber(), 1u);
  // These 65534 calls return 2 to 65535. The next 16-bit value would be 0, which is skipped, so
  // the count starts again at 1.
  for (int i = 2; i <= 65535; ++i) doc.NextTemporaryNumber();
  EXPECT_EQ(doc.NextTemporaryNumber(), 1u);
}

}  // namespace
}  // namespace provendex

namespace provendex {
namespace {

class DigestDocumentWorkTest : public DigestDocumentTest {
 protected:
  void MakeTree(int files) {
    // Files are dealt out in turn to d0, d1 and d2, so a walk has to cross several folders; six
    // files give two in each.
    for (int i = 0; i < files; ++i) Write("tree/d" + std::to_string(i % 3) + "/f" + std::to_string(i), "x");
  }
};

TEST_F(DigestDocumentWorkTest, CancelInTheMiddleOfAWalkKeepsTheLinesWrittenAndEndsTheWalk) {
  DigestDocument doc(front_, TestOptions());
  MakeTree(30);
  // The request comes from inside the progress callback, while the walk is still running. It must
  // take effect before an eighth line is written.
  front_.onProgress = [&doc](const WorkProgress& progress) {
    if (progress.filesDone == 7) doc.RequestCancel();
  };
  doc.ProcessFile(root_ + "/tree", "", false);

  EXPECT_EQ(doc.Count(), 7);
  for (int i = 0; i < doc.Count(); ++i) {
    // The 55 characters before the path plus the path itself make up the whole line, so cancelling
    // left no half-written line behind.
    EXPECT_EQ(doc.Line(i).size(), kPathColumn - 1 + LinePath(doc.Line(i)).size());
    EXPECT_EQ(doc.FindEntry(std::string(LinePath(doc.Line(i)))), i);
  }
  EXPECT_TRUE(doc.TreeWalker().Aborted());
  EXPECT_EQ(doc.StatusText(), "Cancelled");
  EXPECT_EQ(front_.workStarts, 1);
  // One entry for each finished piece of work, true if it was cancelled.
  EXPECT_EQ(front_.workEnds, std::vector<bool>{true});

  // The next piece of work starts afresh.
  front_.onProgress = nullptr;
  doc.ProcessFile(root_ + "/tree", "", false);
  // The seven lines from the cancelled walk are found again and reused, so 23 new ones bring the
  // list to 30 and not 37. This also shows that the earlier cancel request no longer applies.
  EXPECT_EQ(doc.Count(), 30);
  EXPECT_EQ(front_.workEnds, (std::vector<bool>{true, false}));
}

TEST_F(DigestDocumentWorkTest, AFolderThatCannotBeListedIsToldOnceAndTheRestIsDigested) {
  testing::RecordingProvider digestsAhead;  // walks twice: ahead, then writing
  DigestProvider* const providers[] = {nullptr, &digestsAhead};
  for (DigestProvider* provider : providers) {
    SCOPED_TRACE(provider ? "digests ahead" : "one by one");
    // A fresh front end for each provider, so the recorded folders and work ends belong to this
    // round alone.
    testing::ScriptedFrontEnd front;
    DigestDocument doc(front, TestOptions());
    doc.SetDigestProvider(provider);
    MakeTree(6);
    // Each level adds 201 bytes with its slash. Where PATH_MAX is 4096 this gives 4096 / 200 + 2 =
    // 22 levels, or 4422 bytes, so the chain passes the limit although each single name is short
    // enough.
    const testing::DeepFolderChain chain(root_ + "/tree", std::string(200, 'd'), PATH_MAX / 200 + 2);
    doc.ProcessFile(root_ + "/tree", "", false);

    EXPECT_EQ(doc.Count(), 6);
    // One entry is expected even with digests taken ahead, where the tree is walked twice. The
    // folders below the first one that is too long are never reached, so they are not reported.
    const std::vector<UnlistedFolder> expected{{chain.FirstTooLong(), std::strerror(ENAMETOOLONG)}};
    EXPECT_EQ(front.foldersNotListed, expected);
    EXPECT_EQ(doc.Report().unlistedFolders, expected);
    // A folder that cannot be listed has its own place in the report; it produces no line and is
    // not counted as an error line.
    EXPECT_EQ(doc.Report().errorLines, 0u);
    EXPECT_EQ(front.workEnds, std::vector<bool>{false});
  }
}

TEST_F(DigestDocumentWorkTest, CancelDuringReprocessAllStopsBetweenLines) {
  DigestDocument doc(front_, TestOptions());
  MakeTree(10);
  doc.ProcessFile(root_ + "/tree", "", false);
  // The first run has already recorded its own progress, which would spoil the count of reports
  // below.
  front_.progressSeen.clear();
  front_.onProgress = [&doc](const WorkProgress& progress) {
    if (progress.filesDone == 4) doc.RequestCancel();
  };
  doc.ReprocessAll(false);
  // No report follows the one that asked for the cancel, so no fifth line was started.
  EXPECT_EQ(front_.progressSeen.size(), 4u);
  EXPECT_EQ(front_.progressSeen.back().filesTotal, 10u);
  // Cancelling a second pass removes nothing: lines not yet visited stay in the list as they were.
  EXPECT_EQ(doc.Count(), 10);
  EXPECT_EQ(doc.StatusText(), "Cancelled");
}

TEST_F(DigestDocumentWorkTest, ProviderThatDigestsAheadIsToldThePathsInTheOrderTheyAreAskedFor) {
  testing::RecordingProvider recording;
  DigestDocument doc(front_, TestOptions());
  doc.SetDigestProvider(&recording);
  MakeTree(12);
  // The "/./" makes the given path differ from its long form, so the announced paths and the
  // requested ones match only if both went through the same conversion.
  doc.ProcessFile(root_ + "/./tree", "", false);
  EXPECT_EQ(recording.expected, recording.asked);
  // Without this check two empty lists would also count as equal.
  EXPECT_EQ(recording.asked.size(), 12u);

  recording.expected.clear();
  recording.asked.clear();
  doc.ReprocessAll(false);
  EXPECT_EQ(recording.expected, recording.asked);
  EXPECT_EQ(front_.progressSeen.back().filesTotal, 12u);
}

}  // namespace
}  // namespace provendex

namespace provendex {
namespace {

TEST(DigestDocumentStorage, LinesKeepTheirTextWhenTheListIsCompacted) {
  testing::ScriptedFrontEnd front;
  DigestDocument doc(front);
  constexpr int kLines = 30000;  // over a MiB of text, so removing most of it compacts
  // The number i ends the path and makes it unique, while the folder part repeats every 97 files.
  auto pathOf = [](int i) { return "/collection/folder-" + std::to_string(i % 97) + "/file-" + std::to_string(i); };
  // Builds the text expected for file i. The filler digest is one letter repeated 32 times and
  // changes with i, so a line that took over a neighbour's text would be noticed.
  auto lineOf = [&](int i, char marker) {
    return std::string(32, 'a' + i % 26) + " " + marker + " 01/01/01 00:00:00 : " + pathOf(i);
  };
  for (int i = 0; i < kLines; ++i) {
    doc.StoreEntry(pathOf(i), "01/01/01 00:00:00", std::string(32, 'a' + i % 26));
  }
  for (int i = 0; i < kLines; ++i) {
    // Keeps 1, 4, 7 and so on, so line k of the shortened list is file 3k + 1. The 20000 lines
    // removed have at least 55 characters each, which is already more than a MiB.
    if (i % 3 != 1) doc.SetSelected(i, true);
  }
  doc.DeleteSelectedLines();
  ASSERT_EQ(doc.Count(), kLines / 3);
  for (int k = 0; k < doc.Count(); ++k) {
    ASSERT_EQ(doc.Line(k), lineOf(3 * k + 1, ':'));
    // The lookup is checked along with the text, since moving the stored text must not leave the
    // index pointing at old places.
    ASSERT_EQ(doc.FindEntry(pathOf(3 * k + 1)), k);
  }
  // Lines removed one at a time from the front, and the removed paths stored again.
  for (int k = 0; k < 1000; ++k) doc.DeleteLine(0);
  // The first 1000 paths were just deleted and are appended at the end, in order. The other 2000
  // are still listed and are rewritten in place, so the count returns to 10000.
  for (int i = 0; i < 3000; ++i) doc.StoreEntry(pathOf(3 * i + 1), "01/01/01 00:00:00", std::string(32, 'a' + (3 * i + 1) % 26));
  ASSERT_EQ(doc.Count(), kLines / 3);
  for (int k = 0; k < doc.Count(); ++k) {
    const int i = k < kLines / 3 - 1000 ? 3 * (k + 1000) + 1 : 3 * (k - (kLines / 3 - 1000)) + 1;
    ASSERT_EQ(doc.Line(k), lineOf(i, ':')) << k;
    ASSERT_EQ(doc.FindEntry(pathOf(i)), k);
  }
}

}  // namespace
}  // namespace provendex
