// What provendex-cli's verbs print, read as a script reads it: one finding
// per line whatever the names hold, one JSON object for every list named,
// the same option forms for every verb, and a run whose standard output
// could not be written fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "list_file_fixture.h"
#include "provendex/check_report.h"
#include "shell.h"
#include "shell_run.h"
#include "text_lines.h"

namespace provendex::testing {
namespace {

// The arguments on one line, for a trace.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return text;
}

using ToolRun = ShellRun;

class CliFindingsTest : public ListFileTest {
 protected:
  // Runs the tool in the temporary folder; standard output goes to `out`
  // when given (/dev/full), and is kept otherwise. Both streams are caught
  // beside the folder, where --new does not find them.
  ToolRun Run(const std::vector<std::string>& arguments, const std::string& out = "") {
    std::string command = CliCommand(root_, arguments);
    if (!out.empty()) command.append(" >").append(Quoted(out));
    return RunShell(command, root_);
  }

  // What md5sum prints for the file after its digest: the name in its
  // escaped form, the oracle for ours.
  std::string Md5sumName(const std::string& name) {
    FILE* pipe = ::popen(("cd " + Quoted(root_) + " && md5sum -- " + Quoted(name)).c_str(), "r");
    if (pipe == nullptr) return "md5sum did not run";
    std::string line;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) line.append(buffer, got);
    ::pclose(pipe);
    const bool escaped = line.starts_with('\\');
    // "\DIGEST  NAME\n" or "DIGEST  NAME\n".
    return (escaped ? "\\" : "") + line.substr((escaped ? 1 : 0) + 32 + 2, line.size() - 32 - 2 - 1 - (escaped ? 1 : 0));
  }
};

// A name with a line feed would print two lines, the second of its choosing.
TEST_F(CliFindingsTest, ANameCannotForgeAFindingAndIsEscapedAsMd5sumEscapesIt) {
  Write("a", "abc");
  const std::vector<std::string> breaking = {"evil\nCHANGED a", "cr\rname", "back\\slash and\nbreak"};
  for (const std::string& name : breaking) Write(name, "abc");
  // Without a line break a backslash is written as it is: the line does not
  // begin with "\", so it is read as it stands.
  Write("back\\slash", "abc");
  Write("list.md5", DigestLine(kAbcDigest, ':', kFixedTimestamp, "a") + "\r\n");
  const ToolRun run = Run({"check", "--new", "list.md5"});
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<std::string> expected = {"NEW back\\slash"};
  for (const std::string& name : breaking) {
    const std::string md5sumForm = Md5sumName(name);
    ASSERT_TRUE(md5sumForm.starts_with('\\')) << md5sumForm;
    // md5sum writes the "\" first, then its line; so does the tool.
    expected.push_back("\\NEW " + md5sumForm.substr(1));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SortedLines(run.out), expected) << run.out;
  const std::vector<std::string> lines = SplitLines(run.out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CHANGED a"), 0) << run.out;
  EXPECT_NE(run.out.find("\\NEW evil\\nCHANGED a\n"), std::string::npos) << run.out;

  // --all prints every file the same way; diff too, for names only a GNU
  // list in its escaped form can hold.
  Write("escaped.md5", "\\" + kAbcDigest + "  evil\\nCHANGED a\n" + kAbcDigest + "  a\n");
  const ToolRun all = Run({"check", "--all", "escaped.md5"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(SortedLines(all.out), (std::vector<std::string>{"OK a", "\\OK evil\\nCHANGED a"}));
  Write("before.md5", kAbcDigest + "  a\n");
  const ToolRun diff = Run({"diff", "before.md5", "escaped.md5"});
  EXPECT_EQ(diff.out, "\\ADDED evil\\nCHANGED a\n");
  Write("moved.md5", "\\" + kAbcDigest + "  new\\rline\\\\x\n");
  const ToolRun moved = Run({"diff", "before.md5", "moved.md5"});
  EXPECT_EQ(moved.out, "\\MOVED a -> new\\rline\\\\x\n");
}

// The messages on standard error that name a file keep it on their line:
// a name with a line break is written escaped there too.
TEST_F(CliFindingsTest, AMessageOnStandardErrorNamesAFileOnOneLine) {
  Write("a", "abc");
  fs::create_directory(root_ + "/dir\nCHANGED a");
  const std::string list = "\\" + kAbcDigest + "  gone\\nCHANGED a\n" + kAbcDigest + "  a\n\\" + kAbcDigest +
                           "  dir\\nCHANGED a\n";
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> expectedMessages;
  };
  const std::vector<Case> cases = {
      {{"check", "list.md5"}, {"provendex-cli: cannot read file dir\\nCHANGED a: is a folder"}},
      {{"record", "-o", "list.md5", "."},
       {"provendex-cli: missing: gone\\nCHANGED a", "provendex-cli: cannot be read: dir\\nCHANGED a: is a folder"}},
  };
  for (const Case& c : cases) {
    Write("list.md5", list);
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1) << Joined(c.arguments) << run.err;
    const std::vector<std::string> lines = SplitLines(run.err);
    for (const std::string& message : c.expectedMessages) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 1) << Joined(c.arguments) << run.err;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CHANGED a"), 0) << Joined(c.arguments) << run.err;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CHANGED a: is a folder"), 0) << run.err;
  }
}

TEST_F(CliFindingsTest, DiffTakesNamesOfOnePathAsOneEntry) {
  const std::string one = "11111111111111111111111111111111";
  const std::string two = "22222222222222222222222222222222";
  Write("old.md5", one + "  x\n" + two + "  s/a\n");
  struct Case {
    std::string list;
    std::string out;
  };
  const std::vector<Case> cases = {
      {one + "  ./x\n" + two + "  s//a\n", ""},
      {one + "  x\n" + two + "  ./s/./a\n", ""},
      // The same path twice: the later line stands, as reading a list takes it.
      {two + "  x\n" + one + "  ./x\n" + two + "  s/a\n", ""},
      {one + "  ./x\n" + one + "  x\n" + two + "  s/a\n", ""},
      // ".." is not undone: "s/.." need not be the list's folder.
      {one + "  s/../x\n" + two + "  s/a\n", "MOVED x -> s/../x\n"},
      {one + "  .//x\n" + one + "  s/a\n", "CHANGED s/a\n"},
  };
  for (const auto& [list, out] : cases) {
    SCOPED_TRACE(list);
    Write("new.md5", list);
    const ToolRun run = Run({"diff", "old.md5", "new.md5"});
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.status, out.empty() ? 0 : 1) << run.err;
  }
}

TEST_F(CliFindingsTest, EveryVerbTakesHelpAndTheSameOptionForms) {
  Write("list.md5", kAbcDigest + "  a\n");
  for (const std::string verb : {"record", "check", "diff", "export"}) {
    for (const std::string help : {"-h", "--help"}) {
      SCOPED_TRACE(verb + " " + help);
      const ToolRun run = Run({verb, help});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find("provendex-cli export [--format=gnu|bsd] LIST"), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
  const std::string gnu = kAbcDigest + "  a\n";
  const std::string bsd = "MD5 (a) = " + kAbcDigest + "\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err = "";  // the start of standard error
  };
  const std::vector<Case> cases = {
      {{"export", "--format", "bsd", "list.md5"}, 0, bsd},
      {{"export", "list.md5", "--format=bsd"}, 0, bsd},
      {{"export", "--format", "gnu", "list.md5"}, 0, gnu},
      {{"export", "--", "list.md5"}, 0, gnu},
      {{"export", "--format"}, 2, "", "provendex-cli export: option '--format' needs a value\n"},
      {{"export", "--format=sha", "list.md5"}, 2, "", "provendex-cli export: unknown format 'sha'\n"},
      {{"export", "-x", "list.md5"}, 2, "", "provendex-cli export: unknown option '-x'\n"},
      {{"export", "list.md5", "list.md5"}, 2, "", "provendex-cli export: one list at a time\n"},
      {{"export"}, 2, "", "provendex-cli export: no list named\n"},
      {{"record", "-o", "", "list.md5"}, 2, "", "provendex-cli record: the name of the list after -o is empty\n"},
      {{"record", "--output=", "list.md5"}, 2, "", "provendex-cli record: the name of the list after -o is empty\n"},
  };
  for (const auto& [arguments, status, out, err] : cases) {
    SCOPED_TRACE(Joined(arguments));
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_EQ(run.out, out);
    EXPECT_TRUE(run.err.starts_with(err)) << run.err;
  }
  EXPECT_EQ(ReadBytes(At("list.md5")), gnu);
}

// "-q check l.md5" used to digest a file named "check" and say nothing of it.
TEST_F(CliFindingsTest, AnOptionBeforeAVerbWordIsRefusedAndTheModesStayAsTheyWere) {
  Write("check", "abc");
  Write("l.md5", kAbcDigest + "  check\n");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-q", "check", "l.md5"}, {"--quiet", "diff", "l.md5", "l.md5"}}) {
    SCOPED_TRACE(arguments[1]);
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("provendex-cli: the verb comes first: provendex-cli " + arguments[1] +
                                    " [OPTION]... (a file named " + arguments[1] + " is ./" + arguments[1] + ")\n"))
        << run.err;
  }
  // A verb word after "--", after a mode word or after a file is a name.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--", "check"}, {"-q", "--", "check"}, {"-q", "recalc_so", "check"}, {"./check"}}) {
    SCOPED_TRACE(Joined(arguments));
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with(kAbcDigest + " : ")) << run.out;
    EXPECT_NE(run.out.find("/check\n"), std::string::npos) << run.out;
  }
  const ToolRun verb = Run({"check", "-q", "l.md5"});
  EXPECT_EQ(verb.status, 0) << verb.err;
  EXPECT_EQ(verb.err, "l.md5: 1 file checked: all unchanged\n");
}

TEST_F(CliFindingsTest, JsonHasAnObjectForEveryListAndEveryFileWithAll) {
  Write("a", "abc");
  Write("good.md5", kAbcDigest + "  a\n");
  Write("partly.md5", kAbcDigest + "  a\nnot a line of any list\n");
  Write("notes.md5", "my notes\n");
  const ToolRun run = Run({"check", "--json", "--all", "good.md5", "missing.md5", "partly.md5", "notes.md5"});
  EXPECT_EQ(run.status, 2) << run.err;
  const std::vector<std::string> objects = SplitLines(run.out);
  ASSERT_EQ(objects.size(), 4u) << run.out;
  EXPECT_TRUE(objects[0].starts_with(
      "{\"list\": \"good.md5\", \"files\": 1, \"unchanged\": 1, \"ok\": [\"a\"], \"changed\": [], "))
      << objects[0];
  EXPECT_EQ(objects[0].find("lines_not_understood"), std::string::npos) << objects[0];
  EXPECT_EQ(objects[1], "{\"list\": \"missing.md5\", \"error\": \"cannot open list missing.md5: No such file or directory\"}");
  EXPECT_TRUE(objects[2].starts_with("{\"list\": \"partly.md5\", \"files\": 1, \"unchanged\": 1, \"ok\": [\"a\"], "))
      << objects[2];
  EXPECT_TRUE(objects[2].ends_with(", \"lines_not_understood\": 1}")) << objects[2];
  EXPECT_EQ(objects[3],
            "{\"list\": \"notes.md5\", \"error\": \"cannot read list notes.md5: nothing in it was understood\", "
            "\"lines_not_understood\": 1}");

  // A list --update leaves as it was says so in its object.
  const ToolRun update = Run({"check", "--json", "--update", "partly.md5"});
  EXPECT_EQ(update.status, 2);
  EXPECT_TRUE(update.out.ends_with(", \"lines_not_understood\": 1, \"error\": \"partly.md5 was left as it was: "
                                   "writing it back would drop the lines that were not understood.\"}\n"))
      << update.out;
}

TEST_F(CliFindingsTest, AStandardOutputThatCannotBeWrittenFailsTheRun) {
  Write("a", "abd");  // recorded as "abc": every check has a finding to print
  Write("l.md5", kAbcDigest + "  a\n");
  Write("other.md5", kAbcDigest + "  b\n");
  const std::vector<std::vector<std::string>> printing = {
      {"check", "l.md5"},           {"check", "--all", "l.md5"}, {"check", "--json", "l.md5"},
      {"diff", "l.md5", "other.md5"}, {"diff", "--json", "l.md5", "other.md5"},
      {"export", "l.md5"},          {"check", "--help"},         {"--help"},
      {"--version"},                {"l.md5"},                   {"recalc_so", "a"},
  };
  for (const std::vector<std::string>& arguments : printing) {
    SCOPED_TRACE(Joined(arguments));
    const ToolRun run = Run(arguments, "/dev/full");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  }
  // A run with nothing to print has nothing to lose.
  Write("a", "abc");
  const ToolRun clean = Run({"check", "l.md5"}, "/dev/full");
  EXPECT_EQ(clean.status, 0) << clean.err;
}

TEST(CheckRecordLineCount, OneFileIsOneFile) {
  CheckReport report;
  report.unchanged = 1;
  EXPECT_NE(CheckRecordLine(report, 0, "1.0.0").find(": 1 file, 0 changed"), std::string::npos)
      << CheckRecordLine(report, 0, "1.0.0");
  report.unchanged = 0;
  EXPECT_NE(CheckRecordLine(report, 0, "1.0.0").find(": 0 files, 0 changed"), std::string::npos);
}

}  // namespace
}  // namespace provendex::testing
