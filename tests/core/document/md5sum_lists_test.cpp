// Lists in md5sum's layouts (GNU and BSD tag) read by the document: the
// layout decided by the content, entries resolved and checked like the
// program's own lines, lines of another layout reported, lists of another
// digest refused, a base folder for the names; and lists written back in
// the layout they were read in.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/command_line.h"
#include "provendex/commands.h"
#include "recording_provider.h"

namespace provendex::testing {
namespace {

const std::string kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";  // MD5("")
const std::string kSha256 = std::string(64, 'a');

class Md5sumListTest : public ListFileTest {
 protected:
  // Writes a list file with a known modification time: the timestamp text
  // its entries are loaded with.
  std::string WriteList(const std::string& name, const std::string& bytes) {
    const std::string path = Write(name, bytes);
    SetModified(path, kListTime);
    return path;
  }
  std::string ListTimestamp() const { return TimestampOf(kListTime); }

  static void SetModified(const std::string& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static std::string TimestampOf(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return TimestampFormat{}.Format(local);
  }
  // The files of a list recorded at kRecordedAt whose bytes both changed:
  // rot.jpg under a time before that moment (damage), edit.jpg a day after
  // it (an edit). Returns the list's entries for them.
  std::string WriteDamagedAndEdited() {
    Write("lists/rot.jpg", "abd");
    SetModified(At("lists/rot.jpg"), kRecordedAt - 86400);
    Write("lists/edit.jpg", "abe");
    SetModified(At("lists/edit.jpg"), kRecordedAt + 86400);
    return kAbcDigest + "  rot.jpg\n" + kAbcDigest + "  edit.jpg\n";
  }

  static constexpr std::time_t kListTime = 1700000000;
  static constexpr std::time_t kRecordedAt = 1797316148;  // the moment of kRecordedLine
  inline static const std::string kRecordedLine = "# Recorded 2026-12-15T06:29:08Z by Provendex 1.0.0\n";
  inline static const std::string kLaterRecordedLine = "# Recorded 2026-12-20T06:29:08Z by Provendex 1.0.0\n";
};

TEST_F(Md5sumListTest, EachLayoutLoadsAsTheProgramsOwnLinesWithTheListFilesTime) {
  struct Case {
    const char* name;
    std::string bytes;
    ListLayout layout;
  };
  const std::vector<Case> cases = {
      {"GNU text mode", kAbcDigest + "  a b.jpg\n# kept\n\n" + kEmptyDigest + "  sub/empty\n", ListLayout::Gnu},
      {"GNU binary mode, CR LF", kAbcDigest + " *a b.jpg\r\n# kept\r\n\r\n" + kEmptyDigest + " *sub/empty\r\n",
       ListLayout::Gnu},
      {"BSD tag", "MD5 (a b.jpg) = " + kAbcDigest + "\n# kept\n  \nMD5 (sub/empty) = " + kEmptyDigest + "\n",
       ListLayout::Bsd},
      {"OpenSSL form", "MD5(a b.jpg)= " + kAbcDigest + "\n# kept\nMD5(sub/empty)= " + kEmptyDigest, ListLayout::Bsd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    const std::string list = WriteList("lists/x.md5", c.bytes);
    ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));
    EXPECT_EQ(Lines(doc), (std::vector<std::string>{DigestLine(kAbcDigest, ':', ListTimestamp(), At("lists/a b.jpg")),
                                                    "# kept",
                                                    DigestLine(kEmptyDigest, ':', ListTimestamp(), At("lists/sub/empty"))}));
    EXPECT_TRUE(front.boxes.empty());
    EXPECT_EQ(doc.CurrentFile(), list);
    EXPECT_EQ(doc.CurrentListLayout(), c.layout);
  }
}

TEST_F(Md5sumListTest, OpenReChecksEveryEntryAgainstItsRecordedDigest) {
  Write("lists/same.jpg", "abc");
  Write("lists/changed.jpg", "abd");
  // Escaped names: a backslash and a line feed in them.
  Write("lists/back\\slash", "");
  Write("lists/line\nfeed", "abc");
  const std::string list = WriteList("lists/x.md5", kAbcDigest + "  same.jpg\n" + kAbcDigest + "  changed.jpg\n" +
                                                        "\\" + kEmptyDigest + "  back\\\\slash\n" + "\\" +
                                                        kAbcDigest + "  line\\nfeed\n" + kAbcDigest + "  gone.jpg\n");
  DigestDocument doc(front_, Options());
  doc.OpenDigestFile(list, false);

  std::string changed;
  ASSERT_TRUE(FileDigestProvider().Digest(At("lists/changed.jpg"), changed));
  const std::string now = kFixedTimestamp;
  EXPECT_EQ(Lines(doc), (std::vector<std::string>{
                            DigestLine(kAbcDigest, ':', now, At("lists/same.jpg")),
                            DigestLine(changed, '*', now, At("lists/changed.jpg")),
                            DigestLine(kEmptyDigest, ':', now, At("lists/back\\slash")),
                            DigestLine(kAbcDigest, ':', now, At("lists/line\nfeed")),
                            DigestLine(std::string(kErrorText), '*', now, At("lists/gone.jpg")),
                        }));
  EXPECT_EQ(doc.Report().changedLines, 2u);
  EXPECT_EQ(doc.Report().errorLines, 1u);
  EXPECT_EQ(doc.Report().linesNotUnderstood, 0u);
}

// Every line that has no entry of the file's layout is named by its number;
// the lines around it are read all the same.
TEST_F(Md5sumListTest, LinesNotUnderstoodAreNamedAndTheOthersRead) {
  const std::string gnu = kAbcDigest + "  a\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after the list's path
    std::size_t lines;
  };
  const std::vector<Case> cases = {
      {"lines before the first entry", "junk\n" + gnu + "more junk\n", ": 2 lines were not understood (lines 1, 3)", 1},
      {"BSD and own lines in a GNU list",
       gnu + "MD5 (b) = " + kAbcDigest + "\n" + DigestLine(kAbcDigest, ':', kFixedTimestamp, "c") + "\n",
       ": 2 lines were not understood (lines 2, 3)", 1},
      {"SHA-256 line in an MD5 list", gnu + kSha256 + "  b\n", ": 1 line was not understood (line 2)", 1},
      {"digest one digit short", gnu + kAbcDigest.substr(1) + "  b\n", ": 1 line was not understood (line 2)", 1},
      {"NUL among the digits", gnu + std::string("90015098\0cd24fb0d6963f7d28e17f72  b\n", 36),
       ": 1 line was not understood (line 2)", 1},
      {"empty name", gnu + kAbcDigest + "  \n", ": 1 line was not understood (line 2)", 1},
      {"NUL in a name", gnu + kAbcDigest + std::string("  b\0c\n", 6), ": 1 line was not understood (line 2)", 1},
      {"unknown escape", gnu + "\\" + kAbcDigest + "  b\\tc\n", ": 1 line was not understood (line 2)", 1},
      {"BSD cut short", "MD5 (a) = " + kAbcDigest + "\nMD5 (\nMD5 (b = " + kAbcDigest + "\n",
       ": 2 lines were not understood (lines 2, 3)", 1},
      {"binary garbage after an entry", gnu + std::string("\x01\xfe\xff\x00\x7f\n\x1a\x1a\n", 9),
       ": 2 lines were not understood (lines 2, 3)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    const std::string list = WriteList("x.md5", c.bytes);
    ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));
    EXPECT_EQ(static_cast<std::size_t>(doc.Count()), c.lines);
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].text, list + c.message);
    EXPECT_EQ(doc.Report().listOpenFailures, 0u);
  }
}

TEST_F(Md5sumListTest, AListOfWhichNothingWasUnderstoodCountsAsNotOpened) {
  DigestDocument doc(front_, Options());
  const std::string list = WriteList("x.md5", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\n\x00\x00\xff\n", 15));
  doc.OpenDigestFileLessProcessing(list);
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(doc.Report().linesNotUnderstood, 2u);
  EXPECT_EQ(doc.Report().listOpenFailures, 1u);

  // A line too long to take ends the look for the layout there: the file is
  // read in the program's own layout, where a GNU line is no line.
  doc.OpenDigestFileLessProcessing(WriteList("long.md5", std::string(kLongestListLine + 1, 'x') + "\n" +
                                                             kAbcDigest + "  a\n"));
  EXPECT_EQ(doc.Count(), 0);
  EXPECT_EQ(front_.boxes.back().text, At("long.md5") + ": 2 lines were not understood (lines 1, 2)");
}

TEST_F(Md5sumListTest, AListOfAKindNotComputedIsRefusedAndNeverWrittenBack) {
  const std::string sha384(96, 'c');
  for (const std::string& bytes : {sha384 + "  a.jpg\n", "SHA384 (a.jpg) = " + sha384 + "\n"}) {
    ScriptedFrontEnd front;
    DigestDocument doc(front, Options());
    const std::string list = WriteList("photos.sha384", bytes);
    EXPECT_FALSE(doc.OpenDigestFileLessProcessing(list));
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].text, list + " holds SHA-384 digests, which this version does not check");
    EXPECT_EQ(doc.Count(), 0);
    EXPECT_EQ(doc.CurrentFile(), "");
    EXPECT_EQ(doc.Report().listOpenFailures, 1u);
  }
  // Named as a list in a batch run, it is left exactly as it was.
  const std::string old = WriteList("old.md5", sha384 + "  a.jpg\n");
  DigestDocument doc(front_, Options());
  ProcessCommandLine(doc, {"provendex", "recalc", old});
  EXPECT_EQ(ReadBytes(old), sha384 + "  a.jpg\n");
  EXPECT_EQ(front_.boxes.back().text, old + " holds SHA-384 digests, which this version does not check");
  EXPECT_EQ(doc.Report().listSaveFailures, 0u);
}

TEST_F(Md5sumListTest, ListsOfTwoKindsAreNeverMixedInOneDocument) {
  const std::string sha256(64, 'a');
  DigestDocument doc(front_, Options());
  ASSERT_TRUE(doc.OpenDigestFileLessProcessing(WriteList("x.md5", kAbcDigest + "  a\n")));
  const std::string other = WriteList("y.sha256", sha256 + "  b\n");
  EXPECT_FALSE(doc.OpenDigestFileLessProcessing(other));
  EXPECT_EQ(front_.boxes.back().text,
            other + " holds SHA-256 digests and the lines already open hold MD5 digests; a list holds one kind");
  EXPECT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.ListDigestKind(), provendex::DigestKind::Md5);
  // Within one list a line of another kind is a line not understood.
  DigestDocument mixed(front_, Options());
  mixed.OpenDigestFileLessProcessing(WriteList("m.sha256", sha256 + "  b\n" + kAbcDigest + "  a\n"));
  EXPECT_EQ(mixed.Count(), 1);
  EXPECT_EQ(mixed.Report().linesNotUnderstood, 1u);
  EXPECT_EQ(mixed.ListDigestKind(), provendex::DigestKind::Sha256);
}

TEST_F(Md5sumListTest, ABaseFolderResolvesTheRelativeNamesOfEveryList) {
  // As a package's list of its files is checked: names relative to "/".
  const std::string list = WriteList("info/tool.md5sums", kAbcDigest + "  usr/bin/x\n" + kAbcDigest + "  /etc/y\n");
  for (const std::string& base : {std::string("/"), At("root"), At("root") + "/"}) {
    SCOPED_TRACE(base);
    DigestDocument::Options options = Options();
    options.listBaseFolder = base;
    DigestDocument doc(front_, options);
    doc.OpenDigestFileLessProcessing(list);
    const std::string folder = base == "/" ? "/" : At("root") + "/";
    EXPECT_EQ(Lines(doc), (std::vector<std::string>{DigestLine(kAbcDigest, ':', ListTimestamp(), folder + "usr/bin/x"),
                                                    DigestLine(kAbcDigest, ':', ListTimestamp(), "/etc/y")}));
  }
  // The program's own lists too.
  DigestDocument::Options options = Options();
  options.listBaseFolder = At("root");
  DigestDocument doc(front_, options);
  doc.OpenDigestFileLessProcessing(WriteList("own.md5", DigestLine(kAbcDigest, ':', kFixedTimestamp, "a") + "\r\n"));
  EXPECT_EQ(Lines(doc), std::vector<std::string>{DigestLine(kAbcDigest, ':', kFixedTimestamp, At("root/a"))});

  // Written back, the names keep the form they had against that folder.
  const std::string gnu = WriteList("info/x.md5sums", kAbcDigest + "  sub/b\n");
  doc.Clear();
  doc.OpenDigestFileLessProcessing(gnu);
  ASSERT_TRUE(doc.SaveDigestList(gnu, "", false));
  EXPECT_EQ(ReadBytes(gnu), kAbcDigest + "  sub/b\n");
}

TEST_F(Md5sumListTest, DigestingAheadIsToldTheEntriesOfTheDecidedLayout) {
  Write("a", "abc");
  Write("b", "abc");
  const std::string list = WriteList("x.md5", "# heading\n" + kAbcDigest + "  a\nMD5 (c) = " + kAbcDigest + "\n" +
                                                  kAbcDigest + " *b\n");
  RecordingProvider provider;
  DigestDocument doc(front_, Options());
  doc.SetDigestProvider(&provider);
  doc.OpenDigestFile(list, false);
  EXPECT_EQ(provider.expected, (std::vector<std::string>{At("a"), At("b")}));
  EXPECT_EQ(provider.asked, provider.expected);
}

// Written back, a list keeps the layout it was read in; the program's own
// stays exactly as it was written.
TEST_F(Md5sumListTest, SaveWritesTheLayoutTheListWasReadIn) {
  const std::string gnu = kAbcDigest + "  a b\n# kept\n\\" + kEmptyDigest + "  sub/line\\nfeed\n";
  const std::string bsd = "MD5 (a b) = " + kAbcDigest + "\n# kept\n\\MD5 (sub/line\\nfeed) = " + kEmptyDigest + "\n";
  const std::string own = DigestLine(kAbcDigest, ':', kFixedTimestamp, "a b") + "\r\n# kept\r\n";
  for (const std::string& bytes : {gnu, bsd, own}) {
    DigestDocument doc(front_, Options());
    const std::string list = WriteList("lists/x.md5", bytes);
    doc.OpenDigestFileLessProcessing(list);
    ASSERT_TRUE(doc.SaveDigestList(list, "", false));
    EXPECT_EQ(ReadBytes(list), bytes);
  }
}

// A "# Recorded" line vouches for its own list's entries only. Saved as one
// list with another whose entries it does not vouch for, it would make a
// later check call an edit of theirs damage.
TEST_F(Md5sumListTest, ListsReadIntoOneWindowKeepTheirRecordedLinesOnlyWhenEachHadOne) {
  const std::string early = "# Recorded 2026-12-01T10:00:00Z by Provendex 1.0.0";
  const std::string late = "# Recorded 2026-12-10T10:00:00Z by Provendex 1.0.0";
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::vector<std::string> recordedLinesKept;
  };
  const std::vector<Case> cases = {
      {"each has one", early + "\n" + kAbcDigest + "  a\n", late + "\n" + kAbcDigest + "  b\n", {early, late}},
      {"only the first", late + "\n" + kAbcDigest + "  a\n", kAbcDigest + "  b\n", {}},
      {"only the second", kAbcDigest + "  a\n", early + "\n" + kAbcDigest + "  b\n", {}},
      {"the program's own list first", DigestLine(kAbcDigest, ':', kFixedTimestamp, "a") + "\n",
       kAbcDigest + "  b\n" + late + "\n", {}},
      {"the second brings no entry", early + "\n" + kAbcDigest + "  a\n", "# no entries\n", {early}},
  };
  for (const bool recheck : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (recheck ? ", re-checked" : ", loaded"));
      DigestDocument doc(front_, Options());
      for (const std::string* bytes : {&c.first, &c.second}) {
        const std::string list = WriteList(bytes == &c.first ? "lists/first.md5" : "lists/second.md5", *bytes);
        if (recheck) {
          doc.OpenDigestFile(list, false);
        } else {
          doc.OpenDigestFileLessProcessing(list);
        }
      }
      std::vector<std::string> kept;
      for (const std::string& line : Lines(doc)) {
        if (line.starts_with("# Recorded")) kept.push_back(line);
      }
      EXPECT_EQ(kept, c.recordedLinesKept);
    }
  }
  // One list alone keeps its line.
  DigestDocument alone(front_, Options());
  alone.OpenDigestFileLessProcessing(WriteList("lists/alone.md5", late + "\n" + kAbcDigest + "  a\n"));
  EXPECT_EQ(Lines(alone).front(), late);
}

TEST_F(Md5sumListTest, RecalcKeepsAGnuListGnuAndTheRecordedDigestsOfFilesThatCouldNotBeRead) {
  Write("lists/a", "abc");
  Write("lists/changed", "abd");
  const std::string list =
      WriteList("lists/x.md5", kAbcDigest + "  a\n" + kAbcDigest + "  changed\n" + kAbcDigest + "  gone\n");
  DigestDocument doc(front_, Options());
  ProcessCommandLine(doc, {"provendex", "recalc", list});
  std::string changed;
  ASSERT_TRUE(FileDigestProvider().Digest(At("lists/changed"), changed));
  EXPECT_EQ(ReadBytes(list), kAbcDigest + "  a\n" + changed + "  changed\n" + kAbcDigest + "  gone\n");
  ASSERT_FALSE(front_.boxes.empty());
  EXPECT_EQ(front_.boxes.back().text, list + ": 1 file could not be read; the digest recorded for it is kept");
  EXPECT_EQ(doc.Report().linesNotStored, 0u);
}

// Recalculate on a list already in the window judges damage as the check on
// opening does: an md5sum list's lines have no time of their own, so the
// earliest "# Recorded" line says when, for every line; without one a
// change is only ever CHANGED.
TEST_F(Md5sumListTest, RecalculateTellsDamageInAnMd5sumListByItsRecordedLine) {
  struct Case {
    const char* name;
    std::string head;  // the lines before the entries
    std::string tail;  // and after them
    std::uint64_t damaged;
    std::uint64_t changed;
  };
  const std::vector<Case> cases = {
      {"a Recorded line", kRecordedLine, "", 1, 1},
      {"a Recorded line at the end", "", kRecordedLine, 1, 1},
      {"two Recorded lines: the earliest says when", kLaterRecordedLine, kRecordedLine, 1, 1},
      {"no Recorded line", "", "", 0, 2},
  };
  for (const bool selected : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (selected ? ", selected lines" : ", whole list"));
      const std::string list = WriteList("lists/x.md5", c.head + WriteDamagedAndEdited() + c.tail);
      DigestDocument doc(front_, Options());
      ASSERT_TRUE(doc.OpenDigestFileLessProcessing(list));
      // One command is one piece of work, as the window runs it.
      DigestDocument::WorkScope work(doc);
      if (selected) {
        for (int index = 0; index < doc.Count(); ++index) doc.SetSelected(index, true);
        commands::RecalculateSelected(doc);
      } else {
        commands::Recalculate(doc);
      }
      const CheckReport& report = doc.CheckReportOfWork();
      EXPECT_EQ(report.damaged, c.damaged);
      EXPECT_EQ(report.changed, c.changed);
      for (const CheckFinding& finding : report.findings) {
        if (finding.outcome == CheckOutcome::Damaged) {
          EXPECT_EQ(finding.path, At("lists/rot.jpg"));
        }
      }
    }
  }
}

// Loaded without processing, an md5sum list's entries take the moment of its
// earliest "# Recorded" line, which says their digests were taken no
// earlier. The list file was written later (check records appended to it):
// saved in the program's own layout with that time, a file edited in
// between would be called damaged by the next check.
TEST_F(Md5sumListTest, ALoadedListSavedInTheOwnLayoutJudgesDamageByItsRecordedMoment) {
  // The list file was written after the edit.
  const std::time_t listWritten = kRecordedAt + 2 * 86400;
  struct Case {
    const char* name;
    std::string head;  // the lines before the entries
    std::string tail;  // and after them
    std::time_t linesTime;
    CheckOutcome edit;  // what the next check calls the edited file
  };
  const std::vector<Case> cases = {
      {"a Recorded line", kRecordedLine, "", kRecordedAt, CheckOutcome::Changed},
      {"a Recorded line after the entries", "", kRecordedLine, kRecordedAt, CheckOutcome::Changed},
      {"two Recorded lines: the earliest says when", kLaterRecordedLine, kRecordedLine, kRecordedAt,
       CheckOutcome::Changed},
      // Nothing but the list file says when: its time it is.
      {"no Recorded line", "", "", listWritten, CheckOutcome::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = Write("lists/x.md5", c.head + WriteDamagedAndEdited() + c.tail);
    SetModified(list, listWritten);

    DigestDocument loaded(front_, Options());
    ASSERT_TRUE(loaded.OpenDigestFileLessProcessing(list));
    for (const std::string& line : Lines(loaded)) {
      if (!line.starts_with("#")) {
        EXPECT_EQ(LineTimestamp(line), TimestampOf(c.linesTime)) << line;
      }
    }
    front_.filesToSave.push_back(At("lists/own.md5"));
    front_.saveLayout = ListLayout::Provendex;
    commands::SaveAs(loaded);

    DigestDocument checked(front_, Options());
    checked.OpenDigestFile(At("lists/own.md5"), false);
    std::vector<std::pair<std::string, CheckOutcome>> findings;
    for (const CheckFinding& finding : checked.CheckReportOfWork().findings) {
      findings.emplace_back(finding.path, finding.outcome);
    }
    EXPECT_EQ(findings, (std::vector<std::pair<std::string, CheckOutcome>>{
                            {At("lists/rot.jpg"), CheckOutcome::Damaged}, {At("lists/edit.jpg"), c.edit}}));
  }
}

TEST_F(Md5sumListTest, SaveAsWritesTheChosenFileTypeAndKeepsItForTheNewCurrentFile) {
  Write("lists/a", "abc");
  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("lists/a"), kFixedTimestamp, kAbcDigest);
  doc.StoreEntry(At("elsewhere/b"), kFixedTimestamp, kEmptyDigest);
  doc.StoreEntry(At("lists/gone"), kFixedTimestamp, kErrorText);

  front_.filesToSave.push_back(At("lists/new.md5"));
  front_.saveLayout = ListLayout::Gnu;
  commands::SaveAs(doc);
  EXPECT_EQ(ReadBytes(At("lists/new.md5")), kAbcDigest + "  a\n" + kEmptyDigest + "  " + At("elsewhere/b") + "\n");
  EXPECT_EQ(doc.CurrentListLayout(), ListLayout::Gnu);
  EXPECT_EQ(front_.boxes.back().text, At("lists/new.md5") + ": 1 file could not be read and is not in the list");

  // Save keeps it; a failed Save As to the other type leaves it too.
  commands::Save(doc);
  EXPECT_EQ(ReadBytes(At("lists/new.md5")), kAbcDigest + "  a\n" + kEmptyDigest + "  " + At("elsewhere/b") + "\n");
  front_.filesToSave.push_back(At("no such folder/x.md5"));
  front_.saveLayout = ListLayout::Provendex;
  commands::SaveAs(doc);
  EXPECT_EQ(doc.CurrentListLayout(), ListLayout::Gnu);
  // "All files" names no layout: the current one is kept.
  front_.filesToSave.push_back(At("lists/other"));
  front_.saveLayout = std::nullopt;
  commands::SaveAs(doc);
  EXPECT_EQ(ReadBytes(At("lists/other")), ReadBytes(At("lists/new.md5")));

  // Closing the file makes the list the program's own again.
  doc.SetCurrentFile("");
  EXPECT_EQ(doc.CurrentListLayout(), ListLayout::Provendex);
}

TEST_F(Md5sumListTest, TheMd5sumTypeKeepsABsdListInItsTagForm) {
  DigestDocument doc(front_, Options());
  doc.OpenDigestFileLessProcessing(WriteList("x.md5", "MD5 (a) = " + kAbcDigest + "\n"));
  front_.filesToSave.push_back(At("y.md5"));
  front_.saveLayout = ListLayout::Gnu;
  commands::SaveAs(doc);
  EXPECT_EQ(ReadBytes(At("y.md5")), "MD5 (a) = " + kAbcDigest + "\n");
}

TEST_F(Md5sumListTest, LinesAnMd5sumListCannotHoldAreNamed) {
  DigestDocument doc(front_, Options());
  doc.StoreEntry(At("a"), kFixedTimestamp, kAbcDigest);
  doc.StoreEntry(At("b\x1A" "c"), kFixedTimestamp, kAbcDigest);  // a byte like any other to md5sum
  doc.StoreEntry(At("d"), kFixedTimestamp, std::string(32, 'z'));
  doc.StoreEntry(At("e"), kFixedTimestamp, std::string(32, 'y'));
  doc.SetListLayout(ListLayout::Gnu);
  ASSERT_TRUE(doc.SaveDigestList(At("x.md5"), "", false));
  EXPECT_EQ(ReadBytes(At("x.md5")), kAbcDigest + "  a\n" + kAbcDigest + "  b\x1A" "c\n");
  ASSERT_EQ(front_.boxes.size(), 1u);
  EXPECT_TRUE(front_.boxes[0].text.starts_with(At("x.md5") + ": 2 lines were not stored, as a list file cannot hold them:\n" +
                                               At("d") + "\n" + At("e") + "\n"))
      << front_.boxes[0].text;
  EXPECT_EQ(doc.Report().linesNotStored, 2u);
}

// The names md5sum's lists go by are lists on the command line; any other
// name without ".md5" is a file to digest.
TEST_F(Md5sumListTest, MD5SUMSAndMd5sumTxtAreListsOnTheCommandLine) {
  Write("a", "abc");
  for (const std::string name : {"MD5SUMS", "md5sum.txt"}) {
    SCOPED_TRACE(name);
    DigestDocument doc(front_, Options());
    ProcessCommandLine(doc, {"provendex", WriteList(name, kAbcDigest + "  a\n")});
    EXPECT_EQ(Lines(doc), std::vector<std::string>{DigestLine(kAbcDigest, ':', kFixedTimestamp, At("a"))});
  }
  DigestDocument doc(front_, Options());
  const std::string other = WriteList("MD5SUMS.old", kAbcDigest + "  a\n");
  ProcessCommandLine(doc, {"provendex", other});
  ASSERT_EQ(doc.Count(), 1);
  EXPECT_EQ(LinePath(doc.Line(0)), other);
}

}  // namespace
}  // namespace provendex::testing
