// What a list holds is kept through a read and a write-back: lines of the
// program's own layout are only those with its columns, an md5sum list keeps
// its names and comments byte for byte, and a list that was not read to its
// end (a read error, a 0x1A with more after it) is never written back.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/list_layout.h"
#include "provendex/timestamp.h"
#include "shell.h"
#include "shell_run.h"

namespace provendex::testing {
namespace {

using ToolRun = ShellRun;

class ListLinesKeptTest : public ListFileTest {
 protected:
  // Runs the command line tool in the temporary folder, `prefix` (such as a
  // fault-injecting strace) in front of it.
  ToolRun Run(const std::vector<std::string>& arguments, const std::string& prefix = "") {
    return RunShell(CliCommand(root_, arguments, prefix), root_);
  }

  // `count` files f0, f1, ... holding "abc", and their GNU lines.
  std::string GnuEntries(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
      Write("f" + std::to_string(i), "abc");
      lines += kAbcDigest + "  f" + std::to_string(i) + "\n";
    }
    return lines;
  }

  // The same files as lines of the program's own layout, CR LF ended.
  std::string OwnEntries(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
      Write("f" + std::to_string(i), "abc");
      lines += Line("f" + std::to_string(i)) + "\r\n";
    }
    return lines;
  }
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsCheckRecord(const std::string& line) { return line.starts_with("# Checked "); }

// --- The columns of the program's own layout --------------------------------

struct ColumnCase {
  const char* name;
  std::string line;
};

void PrintTo(const ColumnCase& row, std::ostream* out) { *out << row.name; }

// Lines of 56 characters or more that are not of the layout: each used to be
// taken apart column by column and written back garbled.
std::vector<ColumnCase> NotOfTheLayout() {
  const std::string digest = "c81e728d9d4c2f636f067f89cc14862c";
  return {
      {"Md5sumLine", digest + "  photos/holiday_2024_beach_sunset_0001.jpg"},
      {"Md5sumBinaryLine", digest + " *photos/holiday_2024_beach_sunset_0001.jpg"},
      {"Prose", "Notes on the collection, written by hand: where each box of photos came from."},
      {"DigestNotHex", DigestLine("not a digest, but 32 characters!", ':', kFixedTimestamp, "a")},
      {"DigestWithABlank", DigestLine(" #" + std::string(30, 'f'), ':', kFixedTimestamp, "a")},
      {"MarkerNeitherColonNorStar", DigestLine(kAbcDigest, '?', kFixedTimestamp, "a")},
      {"SeparatorsNotBlanks", kAbcDigest + "?:?" + kFixedTimestamp + " : a"},
      {"NoSeparatorBeforeThePath", kAbcDigest + " : " + kFixedTimestamp + "???a"},
      {"TimestampOfLetters", DigestLine(kAbcDigest, ':', "yesterday morning", "a")},
      {"TimestampWithADigitForSeparator", DigestLine(kAbcDigest, ':', "12015026 01:52:44", "a")},
      {"TimestampSeparatorsDiffer", DigestLine(kAbcDigest, ':', "12/15.26 01:52:44", "a")},
      {"TimestampWithoutTheBlank", DigestLine(kAbcDigest, ':', "12/15/26-01:52:44", "a")},
  };
}

class NotOfTheOwnLayoutTest : public ListLinesKeptTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(NotOfTheOwnLayoutTest, IsNamedAndNeverTakenApart) {
  const std::string list = Write("x.md5", Line("a") + "\r\n" + GetParam().line + "\r\n");
  DigestDocument doc(front_, Options());
  ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));
  EXPECT_EQ(Lines(doc), std::vector<std::string>{Line(At("a"))});
  EXPECT_EQ(doc.Report().linesNotUnderstood, 1u);
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_EQ(front_.boxes[0].text, list + ": 1 line was not understood (line 2)");
}

INSTANTIATE_TEST_SUITE_P(Lines, NotOfTheOwnLayoutTest, ::testing::ValuesIn(NotOfTheLayout()),
                         [](const auto& info) { return std::string(info.param.name); });

// The timestamp text of every locale installed here, and of date and time
// patterns of locales that may not be, for two moments.
std::vector<TimestampFormat> EveryTimestampFormat() {
  std::vector<TimestampFormat> formats;
  for (const auto& [date, time] : std::vector<std::pair<std::string, std::string>>{
           {"%m/%d/%y", "%H:%M:%S"}, {"%d/%m/%Y", "%H:%M:%S"}, {"%d.%m.%Y", "%H:%M:%S"},
           {"%Y-%m-%d", "%H.%M.%S"}, {"%Y年%m月%d日", "%H時%M分%S秒"}, {"%e %B %Y", "%I %p"},
           {"%d %m %Y", "%H %M %S"}}) {
    formats.push_back(TimestampFormat::FromPatterns(date, time));
  }
  FILE* names = ::popen("locale -a 2>/dev/null", "r");
  char name[256];
  while (names != nullptr && std::fgets(name, sizeof name, names) != nullptr) {
    std::string locale(name);
    if (!locale.empty() && locale.back() == '\n') locale.pop_back();
    const locale_t handle = ::newlocale(LC_TIME_MASK, locale.c_str(), locale_t{});
    if (handle == locale_t{}) continue;
    formats.push_back(TimestampFormat::FromPatterns(::nl_langinfo_l(D_FMT, handle), ::nl_langinfo_l(T_FMT, handle)));
    ::freelocale(handle);
  }
  if (names != nullptr) ::pclose(names);
  return formats;
}

TEST_F(ListLinesKeptTest, ListsWrittenUnderAnyLocaleReadBackExactlyUnderAnother) {
  Write("a", "abc");
  std::tm midnight{};
  midnight.tm_year = 100;
  midnight.tm_mday = 1;
  std::tm late{};
  late.tm_year = 126;
  late.tm_mon = 11;
  late.tm_mday = 31;
  late.tm_hour = 23;
  late.tm_min = 59;
  late.tm_sec = 59;
  const std::vector<TimestampFormat> formats = EveryTimestampFormat();
  ASSERT_GE(formats.size(), 7u);
  for (const TimestampFormat& format : formats) {
    for (const std::tm& moment : {midnight, late}) {
      const std::string timestamp = format.Format(moment);
      SCOPED_TRACE(timestamp);
      ASSERT_TRUE(HasTimestampShape(timestamp));
      // Written under that locale, read under the default one.
      DigestDocument::Options writing = Options();
      writing.timestampFormat = format;
      writing.clock = [moment] { return moment; };
      DigestDocument written(front_, writing);
      written.ProcessFile(At("a"), "", false);
      written.ProcessFile(At("missing"), "", false);  // the error text
      ASSERT_TRUE(written.SaveDigestList(At("x.md5"), "", false));
      DigestDocument read(front_, Options());
      ASSERT_TRUE(read.OpenDigestFileLessProcessing(At("x.md5")));
      EXPECT_EQ(Lines(read), Lines(written));
      EXPECT_EQ(read.Report().linesNotUnderstood, 0u);
    }
  }
}

TEST_F(ListLinesKeptTest, AnMd5sumLineAddedToTheProgramsOwnListIsNeverWrittenBackGarbled) {
  Write("photos/holiday_2024_beach_sunset_0001.jpg", "2");
  const std::string before = OwnEntries(1) + "c81e728d9d4c2f636f067f89cc14862c  photos/holiday_2024_beach_sunset_0001.jpg\n";
  const std::string list = Write("x.md5", before);
  const ToolRun run = Run({"check", "--update", "x.md5"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("x.md5: 1 line was not understood (line 2)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("x.md5 was left as it was"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(list), before);
}

TEST_F(ListLinesKeptTest, ANotesFileIsNotRewrittenAsAList) {
  Write("a", "abc");
  const std::string prose(80, 'w');
  const std::string before = "# Notes\n\n" + prose + "\n\n" + prose + "\n";
  const std::string notes = Write("notes.md", before);
  const ToolRun run = Run({"record", "-o", "notes.md", "a"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("notes.md: 2 lines were not understood (lines 3, 5)"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(notes), before);
}

// --- md5sum lists keep what they hold ---------------------------------------

TEST_F(ListLinesKeptTest, AGnuNameWithTheByte1AIsCheckedAndKept) {
  Write("a\x1A" "b", "abc");
  const std::string entry = kAbcDigest + "  a\x1A" "b";
  const std::string list = Write("x.md5", entry + "\n");
  const ToolRun run = Run({"check", "--update", "x.md5"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = SplitLines(ReadBytes(list));
  ASSERT_EQ(lines.size(), 3u) << ReadBytes(list);
  EXPECT_EQ(lines[0], entry);
  // Every digest was taken anew: the list says when.
  EXPECT_TRUE(lines[1].starts_with("# Recorded ")) << lines[1];
  EXPECT_TRUE(IsCheckRecord(lines[2])) << lines[2];
  // md5sum reads the written list as this program does.
  EXPECT_EQ(std::system(("cd " + Quoted(root_) + " && md5sum -c --status x.md5").c_str()), 0);
}

TEST_F(ListLinesKeptTest, TheByte1AAnywhereInAGnuListDecidesNothing) {
  const std::string before = "# exported \x1A by tool\n" + GnuEntries(500);
  const std::string list = Write("x.md5", before);
  const ToolRun check = Run({"check", "x.md5"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "x.md5: 500 files checked: all unchanged\n");
  const ToolRun update = Run({"check", "--update", "x.md5"});
  EXPECT_EQ(update.status, 0) << update.err;
  const std::string after = ReadBytes(list);
  ASSERT_TRUE(after.starts_with(before)) << after.substr(0, 200);
  const std::vector<std::string> rest = SplitLines(after.substr(before.size()));
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_TRUE(rest[0].starts_with("# Recorded ")) << rest[0];
  EXPECT_TRUE(IsCheckRecord(rest[1]));
}

TEST_F(ListLinesKeptTest, AGnuListKeepsItsCommentLinesExactlyAndEveryCheckRecord) {
  const std::string comments = "#\n# title\n# ----\n" + GnuEntries(1) + "# TITLE\n# ----\n#\n";
  const std::string list = Write("x.md5", comments);
  for (int run = 0; run < 3; ++run) {
    const ToolRun update = Run({"check", "--update", "x.md5"});
    ASSERT_EQ(update.status, 0) << update.err;
  }
  const std::string after = ReadBytes(list);
  ASSERT_TRUE(after.starts_with(comments)) << after;
  std::vector<std::string> records = SplitLines(after.substr(comments.size()));
  // One "# Recorded" line, of the last run, which took every digest anew.
  ASSERT_EQ(std::erase_if(records, [](const std::string& line) { return line.starts_with("# Recorded "); }), 1u)
      << after;
  ASSERT_EQ(records.size(), 3u) << after;
  for (const std::string& record : records) EXPECT_TRUE(IsCheckRecord(record)) << record;
}

TEST_F(ListLinesKeptTest, ARecordedPathThatNamesNothingYetIsStoredRelativeToTheList) {
  Write("coll/a", "abc");
  const ToolRun run = Run({"record", "-o", "coll/r.md5", "coll/a", "coll/missing"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string list = ReadBytes(At("coll/r.md5"));
  EXPECT_NE(list.find(" : a\r\n"), std::string::npos) << list;
  EXPECT_NE(list.find(std::string(kErrorText) + " : "), std::string::npos) << list;
  EXPECT_NE(list.find(" : missing\r\n"), std::string::npos) << list;
  EXPECT_EQ(list.find("coll/missing"), std::string::npos) << list;
}

TEST_F(ListLinesKeptTest, A128DigitListIsSha512UnlessItsNameSaysBlake2b) {
  Write("a", "abc");
  ASSERT_EQ(std::system(("cd " + Quoted(root_) + " && b2sum a > x.b2 && cp x.b2 sums").c_str()), 0);
  const ToolRun named = Run({"check", "x.b2"});
  EXPECT_EQ(named.status, 0) << named.err;
  // Named for no kind, 128 digits are SHA-512: every digest fails, and the
  // run ends saying what the list may hold. It is not written back.
  const std::string before = ReadBytes(At("sums"));
  const ToolRun unnamed = Run({"check", "--update", "sums"});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_NE(unnamed.err.find("sums was left as it was: its digests may be BLAKE2b digests"), std::string::npos)
      << unnamed.err;
  EXPECT_NE(unnamed.err.find("sums: not one of its 128-digit digests matched as SHA-512; if the list holds "
                             "BLAKE2b digests, name it B2SUMS or *.b2 to check it as BLAKE2b"),
            std::string::npos)
      << unnamed.err;
  EXPECT_EQ(ReadBytes(At("sums")), before);
  // Nor does a mode write it back (a mode takes a list by its name; one
  // named for MD5 says nothing of 128 digits).
  std::filesystem::copy_file(At("sums"), At("b2.md5"));
  EXPECT_EQ(Run({"recalc", "b2.md5"}).status, 2);
  EXPECT_EQ(ReadBytes(At("b2.md5")), before);
  // Nor does record, which re-digests the files a list names.
  const ToolRun record = Run({"record", "-o", "sums", "a"});
  EXPECT_EQ(record.status, 2);
  EXPECT_NE(record.err.find("sums was left as it was: its digests may be BLAKE2b digests"), std::string::npos)
      << record.err;
  EXPECT_EQ(ReadBytes(At("sums")), before);
}

// --- Lists not read to their end --------------------------------------------

TEST_F(ListLinesKeptTest, AByte1AInTheProgramsOwnListWithMoreAfterItRefusesTheWriteBack) {
  std::string before = OwnEntries(10);
  before += "# exported \x1A by tool\r\n" + OwnEntries(490);
  const std::string list = Write("x.md5", before);

  const ToolRun check = Run({"check", "x.md5"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.err.find("x.md5: the byte 0x1A on line 11 ends the list; what follows it was not read"),
            std::string::npos)
      << check.err;
  // Reading only, it is read up to the 0x1A, and the status says not all.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"x.md5"}, {"recalc_so", "x.md5"}, {"export", "x.md5"}}) {
    SCOPED_TRACE(arguments[0]);
    EXPECT_EQ(Run(arguments).status, 1);
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "--update", "x.md5"}, {"recalc", "x.md5"}, {"record", "-o", "x.md5", "f0"}}) {
    SCOPED_TRACE(arguments[0]);
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("x.md5 was left as it was: it was not read to its end, and writing it back would "
                           "drop the rest."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadBytes(list), before);
  }
  // A 0x1A as the last byte ends nothing that was there.
  const std::string ended = Write("y.md5", OwnEntries(2) + "\x1A");
  EXPECT_EQ(Run({"check", "--update", "y.md5"}).status, 0);
  EXPECT_EQ(SplitLines(ReadBytes(ended)).size(), 3u);
}

TEST_F(ListLinesKeptTest, AReadErrorOnTheListIsNeverTakenAsItsEnd) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  std::string before;
  for (int i = 0; i < 12500; ++i) before += Line("photos/folder_of_the_collection/f" + std::to_string(i)) + "\r\n";
  Write("photos/folder_of_the_collection/f0", "abc");
  const std::string list = Write("x.md5", before);
  // Every read of the list from its third on fails, in each pass over it.
  // A leak checker cannot run under ptrace; in a sanitizer build the tool
  // would fail for that alone, so it is switched off for these runs.
  const std::string fault = "strace -f -qq -o /dev/null -E ASAN_OPTIONS=detect_leaks=0 -P " + Quoted(list) +
                            " -e inject=read:error=EIO:when=3+ ";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "--update", "x.md5"}, {"recalc", "x.md5"}, {"record", "-o", "x.md5", "photos"}}) {
    SCOPED_TRACE(arguments[0]);
    const ToolRun run = Run(arguments, fault);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("could not read " + list + ": Input/output error"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(list), before);
  }
}

// A damaged file keeps its recorded digest, kept by the document from the
// one read of the list; a read of the list that fails at any point leaves
// the list as it was (exit 2), and never writes the damaged file's new digest.
TEST_F(ListLinesKeptTest, AFailedReadNeverLetsADamagedFileTakeItsNewDigest) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string before = OwnEntries(2);
  const std::string list = Write("x.md5", before);
  // f1's bytes change while its time stays before the line's timestamp.
  ASSERT_EQ(std::system(("cd " + Quoted(root_) + " && printf abd >f1 && touch -d 2020-01-01 f1").c_str()), 0);
  bool aReadFailed = false;
  for (int failing = 1; failing <= 16; ++failing) {
    SCOPED_TRACE("read " + std::to_string(failing) + " of the list fails");
    Write("x.md5", before);
    const std::string fault = "TZ=UTC LC_ALL=C strace -f -qq -o /dev/null -E ASAN_OPTIONS=detect_leaks=0 -P " +
                              Quoted(list) + " -e inject=read:error=EIO:when=" + std::to_string(failing) + " ";
    const ToolRun run = Run({"check", "--update", "x.md5"}, fault);
    const std::string after = ReadBytes(list);
    if (run.status == 2) {
      EXPECT_EQ(after, before) << run.err;
      aReadFailed = aReadFailed || run.err.find("could not read " + list + ": Input/output error") != std::string::npos;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = SplitLines(after);
    ASSERT_GE(lines.size(), 2u) << after;
    EXPECT_EQ(lines[1], Line("f1") + "\r") << "the damaged file's recorded line";
  }
  EXPECT_TRUE(aReadFailed) << "no fault fell on a reading of the list";
}

}  // namespace
}  // namespace provendex::testing
