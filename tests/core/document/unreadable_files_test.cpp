// Files a list records that cannot be read now: a name that became a folder
// or a link to one, a read error part-way (injected by a preloaded library),
// a file away for a while, and the program itself running short of
// descriptors. Each is told with its reason, counted, keeps its recorded
// digest in every write-back, and never becomes a verdict on another file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/command_line.h"
#include "provendex/commands.h"
#include "provendex/file_digest.h"
#include "provendex/parallel_digest_provider.h"
#include "sanitizer_build.h"
#include "shell.h"
#include "shell_run.h"

namespace provendex::testing {
namespace {

using CliRun = ShellRun;

class UnreadableFilesTest : public ListFileTest {
 protected:
  // The tool run in the folder "c" of the temporary folder (its output goes
  // beside that folder, not into it), with `prefix` (environment settings, a
  // wrapper) before it.
  CliRun Run(const std::string& prefix, const std::vector<std::string>& arguments) {
    return RunShell(CliCommand(At("c"), arguments, prefix + " "), root_);
  }

  // Replaces the file `name` by a folder holding a file, or by a link to a
  // folder beside it (`name`.target) holding one.
  void TurnIntoFolder(const std::string& name, bool asLink) {
    fs::remove(At(name));
    if (asLink) {
      Write(name + ".target/inner", "inner");
      fs::create_directory_symlink(At(name + ".target"), At(name));
    } else {
      Write(name + "/inner", "inner");
    }
  }
};

// --- A listed name that became a folder ------------------------------------------

TEST_F(UnreadableFilesTest, AListedNameThatBecameAFolderIsAFileThatCannotBeReadAndNothingBelowIt) {
  for (const bool asLink : {false, true}) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(asLink ? "link to a folder" : "folder") + (ahead ? ", digested ahead" : ""));
      fs::remove_all(At(""));
      fs::create_directories(At(""));
      Write("x", "abc");
      Write("y", "abc");
      const std::string list = Write("l.md5", kAbcDigest + "  x\n" + kAbcDigest + "  y\n");
      TurnIntoFolder("x", asLink);

      ScriptedFrontEnd front;
      DigestDocument doc(front, Options());
      ParallelDigestProvider provider;
      if (ahead) doc.SetDigestProvider(&provider);
      doc.OpenDigestFile(list, false);

      EXPECT_EQ(Lines(doc), (std::vector<std::string>{
                                DigestLine(std::string(kErrorText), '*', kFixedTimestamp, At("x")),
                                Line(At("y")),
                            }));
      const CheckReport& report = doc.CheckReportOfWork();
      EXPECT_EQ(report.FilesChecked(), 2u);
      EXPECT_EQ(report.unreadable, 1u);
      EXPECT_EQ(report.added, 0u);
      ASSERT_EQ(report.findings.size(), 1u);
      EXPECT_EQ(report.findings[0].reason, "is a folder");
      EXPECT_EQ(front.filesNotRead,
                (std::vector<std::pair<std::string, std::string>>{{At("x"), "is a folder"}}));

      // Written back, the list keeps the record of x and gains nothing.
      ASSERT_TRUE(doc.SaveDigestList(list, "", true));
      EXPECT_EQ(ReadBytes(list), kAbcDigest + "  x\n" + kAbcDigest + "  y\n");
      EXPECT_EQ(front.boxes.back().text, list + ": 1 file could not be read; the digest recorded for it is kept");
    }
  }
}

// The window's re-check of the whole list and of selected lines.
TEST_F(UnreadableFilesTest, ReCheckingALineWhoseFileBecameAFolderWalksNothing) {
  for (const bool selectedOnly : {false, true}) {
    SCOPED_TRACE(selectedOnly ? "Recalculate Selected" : "Recalculate");
    fs::remove_all(At(""));
    fs::create_directories(At(""));
    Write("x", "abc");
    DigestDocument doc(front_, Options());
    doc.ProcessFile(At("x"), "", false);
    ASSERT_EQ(Lines(doc), std::vector<std::string>{Line(At("x"))});
    TurnIntoFolder("x", false);

    doc.SetSelected(0, true);
    if (selectedOnly) {
      commands::RecalculateSelected(doc);
    } else {
      commands::Recalculate(doc);
    }
    EXPECT_EQ(Lines(doc),
              std::vector<std::string>{DigestLine(std::string(kErrorText), '*', kFixedTimestamp, At("x"))});
    EXPECT_EQ(doc.CheckReportOfWork().unreadable, 1u);
    EXPECT_EQ(doc.RecordedDigestOfUnreadFile(At("x")), kAbcDigest);
  }
}

TEST_F(UnreadableFilesTest, CheckReportsTheFolderAndUpdateKeepsItsRecord) {
  Write("c/x", "abc");
  const std::string list = Write("c/l.md5", kAbcDigest + "  x\n");
  TurnIntoFolder("c/x", false);

  const CliRun check = Run("", {"check", "l.md5"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out, "UNREADABLE x: is a folder\n");
  EXPECT_NE(check.err.find("provendex-cli: cannot read file x: is a folder\n"), std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("l.md5: 1 file checked: 1 unreadable\n"), std::string::npos) << check.err;

  const CliRun update = Run("", {"check", "--update", "l.md5"});
  EXPECT_EQ(update.status, 1) << update.err;
  const std::string written = ReadBytes(list);
  EXPECT_EQ(written.rfind(kAbcDigest + "  x\n# Checked ", 0), 0u) << written;
  EXPECT_EQ(written.find("inner"), std::string::npos) << written;

  // Asked for, the files below it are new like any other unlisted file.
  const CliRun lookForNew = Run("", {"check", "--new", "l.md5"});
  EXPECT_EQ(lookForNew.out, "UNREADABLE x: is a folder\nNEW x/inner\n") << lookForNew.err;
}

TEST_F(UnreadableFilesTest, ALinkToAFolderInPlaceOfAListedFileIsNeverFollowed) {
  Write("c/x", "abc");
  Write("c/l.md5", kAbcDigest + "  x\n");
  TurnIntoFolder("c/x", true);
  const CliRun check = Run("", {"check", "--new", "l.md5"});
  EXPECT_EQ(check.status, 1) << check.err;
  // The folder linked to is unlisted in its own right; nothing is found through x.
  EXPECT_EQ(check.out, "UNREADABLE x: is a folder\nNEW x.target/inner\n") << check.err;
}

// --- A file away for a while -------------------------------------------------------

TEST_F(UnreadableFilesTest, RecalcOfAnMd5sumListKeepsTheRecordOfAFileAwayForAWhile) {
  Write("c/a", "abc");
  Write("c/b", "abc");
  const std::string list = Write("c/l.md5", kAbcDigest + "  a\n" + kAbcDigest + "  b\n");
  fs::rename(At("c/b"), At("c/b.away"));
  const CliRun recalc = Run("", {"recalc", "l.md5"});
  EXPECT_EQ(recalc.status, 1) << recalc.err;
  EXPECT_NE(recalc.err.find(list + ": 1 file could not be read; the digest recorded for it is kept"),
            std::string::npos)
      << recalc.err;
  EXPECT_EQ(ReadBytes(list), kAbcDigest + "  a\n" + kAbcDigest + "  b\n");

  // Back again, it checks as it was.
  fs::rename(At("c/b.away"), At("c/b"));
  const CliRun check = Run("", {"check", "l.md5"});
  EXPECT_EQ(check.status, 0) << check.err;
}

// --- A read error part-way --------------------------------------------------------

TEST_F(UnreadableFilesTest, AFileWhoseReadFailsPartWayIsUnreadableAndKeepsItsDigest) {
  // 8 MB: many reads, the third of which fails.
  std::string content(8u << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 % 251);
  Write("c/big", content);
  Write("c/small", "abc");
  const std::string bigDigest = Md5sumOf(At("c/big"));
  const std::string gnu = bigDigest + "  big\n" + kAbcDigest + "  small\n";
  const std::string list = Write("c/l.md5", gnu);
  const std::string fault = "LD_PRELOAD=" + Quoted(PROVENDEX_READ_FAULT_SHIM) +
                            " PROVENDEX_FAULT_PATH=" + Quoted(At("c/big")) + " PROVENDEX_FAULT_READ=3";

  const CliRun check = Run(fault, {"check", "l.md5"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out, "UNREADABLE big: Input/output error\n");
  EXPECT_NE(check.err.find("provendex-cli: cannot read file big: Input/output error\n"), std::string::npos)
      << check.err;

  for (const std::vector<std::string>& writeBack :
       {std::vector<std::string>{"check", "--update", "l.md5"}, std::vector<std::string>{"recalc", "l.md5"}}) {
    SCOPED_TRACE(writeBack[0] + " " + writeBack[1]);
    WriteBytes(list, gnu);
    const CliRun run = Run(fault, writeBack);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ReadBytes(list).rfind(gnu, 0), 0u) << ReadBytes(list);
    EXPECT_NE(run.err.find("cannot read file "), std::string::npos) << run.err;
  }
  // Read whole, the file is as recorded.
  EXPECT_EQ(Run("", {"check", "l.md5"}).status, 0);
}

TEST_F(UnreadableFilesTest, RecordNamesTheReasonOfAFileItCannotRead) {
  Write("c/photos/a", "abc");
  ASSERT_EQ(::mkfifo(At("c/photos/pipe").c_str(), 0600), 0);
  const CliRun record = Run("", {"record", "photos"});
  EXPECT_EQ(record.status, 1) << record.err;
  EXPECT_NE(record.err.find("provendex-cli: cannot be read: photos/pipe: not a regular file\n"), std::string::npos)
      << record.err;
}

// --- The kernel's pseudo-files and folders -----------------------------------------

// Lines naming what lies below / (as the package manager's lists do): a
// file that never ends and a folder are reported, neither hangs nor walks.
TEST_F(UnreadableFilesTest, AListNamingAFileThatNeverEndsOrAFolderBelowRootEndsAndSaysWhy) {
  const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
  Write("c/l.md5", empty + "  proc/self/pagemap\n" + empty + "  proc\n" + empty + "  proc/self/mem\n");
  const CliRun check = Run("", {"check", "-C", "/", "l.md5"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out,
            "UNREADABLE proc/self/pagemap: it went on far past the size it had when opened\n"
            "UNREADABLE proc: is a folder\nUNREADABLE proc/self/mem: Input/output error\n");
  for (const char* told : {"cannot read file proc/self/pagemap: it went on far past the size it had when opened\n",
                           "cannot read file proc: is a folder\n",
                           "cannot read file proc/self/mem: Input/output error\n"}) {
    EXPECT_NE(check.err.find(told), std::string::npos) << check.err;
  }
  EXPECT_NE(check.err.find("l.md5: 3 files checked: 3 unreadable\n"), std::string::npos) << check.err;
}

// --- Running short of descriptors ---------------------------------------------------

TEST_F(UnreadableFilesTest, ACheckWithFewDescriptorsReadsEveryFile) {
  for (int i = 0; i < 400; ++i) {
    const std::string name = std::to_string(i) + ".f";
    Write("c/" + name, name);
  }
  ASSERT_EQ(std::system(("cd " + Quoted(At("c")) + " && md5sum -- *.f > l.md5").c_str()), 0);
  const CliRun check = Run("prlimit --nofile=16 --", {"check", "l.md5"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "l.md5: 400 files checked: all unchanged\n");
}

TEST_F(UnreadableFilesTest, NoDescriptorLeftStopsTheWorkInsteadOfCallingFilesUnreadable) {
  SKIP_WHERE_SANITIZERS_NEED_DESCRIPTORS();
  const std::string path = Write("a", "abc");
  const int status = RunInChild([&] {
    DigestDocument doc(front_, Options());
    // Every descriptor this process may have is taken already.
    int highest = 2;
    for (int fd = 3; fd < 4096; ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    const rlimit none{static_cast<rlim_t>(highest + 1), static_cast<rlim_t>(highest + 1)};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) return 3;
    // The free numbers below the highest are taken too.
    while (::dup(0) >= 0) {
    }
    try {
      doc.ProcessFile(path, kAbcDigest, false);
    } catch (const ShortOfResourcesError& error) {
      const std::string text = error.what();
      const bool told = text == "the work was stopped: Too many open files; no list was written";
      return told && doc.Count() == 0 && doc.CheckReportOfWork().unreadable == 0 ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace provendex::testing
