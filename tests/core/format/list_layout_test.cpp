// Recognising the program's own, the GNU and the BSD list layouts, taking
// foreign lines apart and writing them. coreutils' md5sum is the oracle: what
// it writes for awkward names, and which lines md5sum -c takes as well formed.
#include "provendex/list_layout.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_file_fixture.h"

namespace provendex {
namespace {

using namespace std::string_literals;
using testing::ListFileTest;

const std::string kHex = "b1946ac92492d2347c6235b4d2611184";  // MD5 of "hello\n"
// The same digits in upper case. Parsing a line with these has to give kHex, and FormatGnuLine has
// to write them back as kHex, so digests are held and written in lower case.
const std::string kUpperHex = "B1946AC92492D2347C6235B4D2611184";
const std::string kSha1 = "f572d396fae9206628714fb2ce00f72e94f2258f";
const std::string kSha256 = "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03";
// Two 64-digit digests joined give the 128 digits that mark SHA-512 by length. No test hashes
// anything to reach this value; the layout code looks at length and digits alone.
const std::string kSha512 = kSha256 + kSha256;
// Seventeen characters. An own-layout line is therefore 32 digits, " : ", 17 characters and " : ",
// or 55 characters, before its path begins.
const std::string kTimestamp = "12/15/26 01:52:44";

// What one child process left behind. The status stays -1 when the pipes could not be made or the
// child ended by a signal, so it can't be mistaken for an exit code.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads to the end of the stream and closes the descriptor, which the caller must not use again.
// The end comes only when no process holds the write end any more, so RunTool closes its own
// copies first.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  // Appending by count keeps NUL bytes that a C-string append would cut at.
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(fd);
  return text;
}

// Runs a program in a folder with exactly these arguments (names with line
// feeds and invalid UTF-8 pass through untouched, no shell between).
ToolRun RunTool(const std::string& folder, const std::vector<std::string>& args) {
  // In each pair, index 0 is the end the parent reads and index 1 the end the child writes.
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    // _Exit leaves without running exit handlers or flushing stdio, so the forked copy of the test
    // program does not print the parent's buffered output a second time. 126 and 127 keep a failed
    // chdir apart from a failed exec.
    if (::chdir(folder.c_str()) != 0) std::_Exit(126);
    // The pointers borrow the strings in args, which stay alive until exec replaces the process.
    // execvp finds the end of the list by the null pointer, so that has to come last.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    // Reached only when execvp fails, since on success it does not return.
    std::_Exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // With the parent's write ends closed, the child holds the remaining ones, and both reads below
  // end when it exits.
  ToolRun run;
  run.out = Drain(out[0]);  // the outputs here are far below a pipe's buffer
  run.err = Drain(err[0]);
  // Waiting comes after draining: a child blocked on a full pipe would never exit, and the parent
  // would wait for it forever.
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Whether md5sum -c takes the line as well formed or lets it pass as a comment
// or blank line. A well-formed line follows it, since md5sum -c says
// "improperly formatted" of a line only when the file has a good one.
bool Md5sumTakesLine(const std::string& folder, const std::string& line) {
  // The content matches kHex, which makes the second line of check.md5 the good line that md5sum
  // needs before it reports a bad one.
  testing::WriteBytes(folder + "/hello", "hello\n");
  testing::WriteBytes(folder + "/check.md5", line + "\n" + kHex + "  hello\n");
  const ToolRun run = RunTool(folder, {"md5sum", "-c", "check.md5"});
  // The exit status is left out of the answer on purpose: a well-formed line may name a file that
  // isn't there, such as "a", and md5sum then fails without calling the line improperly formatted.
  return run.err.find("improperly formatted") == std::string::npos;
}

// The entry a line should parse to, with the digest in lower case and the name unescaped. The two
// flags default to false, so a row spells them out only for binary mode or the OpenSSL form: {Md5,
// kHex, "a", false, true} is the latter.
struct Entry {
  DigestKind kind;
  std::string digest;
  std::string name;
  bool binary = false;
  bool openSslForm = false;
};

// One line with two independent verdicts, this library's and md5sum's. A row whose kind is Gnu or
// Bsd must have an entry, because the classification test dereferences it unchecked.
struct LineCase {
  const char* what;
  std::string line;
  LineKind kind;
  std::optional<Entry> entry;  // for GNU and BSD lines
  // Need not agree with kind: a SHA-1 GNU line is understood here but refused by md5sum for its 40
  // digits, while a tab after the digest is the other way round.
  bool md5sumTakesIt;
};

// The table is built on the first call and shared by the classification test and the md5sum test,
// so a new row is checked against both the parsers and the real tool.
const std::vector<LineCase>& LineCases() {
  // Rows with a NUL need the s suffix, or the literal would end there. The NUL among the digits
  // replaces one digit (10 + 1 + 21 = 32), so the length still fits and only the digit check can
  // refuse the line. In "MD5 (a) = b) = " the last ") = " ends the name, giving "a) = b".
  static const std::vector<LineCase> cases = {
      {"GNU text mode", kHex + "  a", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "a"}, true},
      {"GNU binary mode", kHex + " *a", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "a", true}, true},
      {"upper-case hex", kUpperHex + "  a", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "a"}, true},
      {"name beginning with blanks", kHex + "   lead", LineKind::Gnu, Entry{DigestKind::Md5, kHex, " lead"}, true},
      {"name ending in blanks", kHex + "  trail  ", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "trail  "}, true},
      {"name holding \" : \"", kHex + "  x : y", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "x : y"}, true},
      {"text-mode name beginning with *", kHex + "  *a", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "*a"}, true},
      {"backslash without the escaped form", kHex + "  \\a", LineKind::Gnu,
       Entry{DigestKind::Md5, kHex, "\\a"}, true},
      {"escaped backslash", "\\" + kHex + "  back\\\\slash", LineKind::Gnu,
       Entry{DigestKind::Md5, kHex, "back\\slash"}, true},
      {"escaped line feed and carriage return", "\\" + kHex + "  lf\\nname\\r", LineKind::Gnu,
       Entry{DigestKind::Md5, kHex, "lf\nname\r"}, true},
      {"unknown escape", "\\" + kHex + "  \\x", LineKind::NotUnderstood, std::nullopt, false},
      {"lone backslash at the end", "\\" + kHex + "  lf\\", LineKind::NotUnderstood, std::nullopt, false},
      {"trailing carriage return ends the line", kHex + "  a\r", LineKind::Gnu, Entry{DigestKind::Md5, kHex, "a"},
       true},
      {"digest one digit short", kHex.substr(1) + "  a", LineKind::NotUnderstood, std::nullopt, false},
      {"digest one digit long", kHex + "0  a", LineKind::NotUnderstood, std::nullopt, false},
      {"NUL among the hex digits", kHex.substr(0, 10) + "\0"s + kHex.substr(11) + "  a", LineKind::NotUnderstood,
       std::nullopt, false},
      // md5sum -c cuts the name at the NUL; no file has such a name.
      {"NUL in the name", kHex + "  a\0junk"s, LineKind::NotUnderstood, std::nullopt, true},
      // md5sum -c takes the second blank as a name of one blank.
      {"empty name", kHex + "  ", LineKind::NotUnderstood, std::nullopt, true},
      // md5sum -c also takes these, which no tool writes.
      {"one blank", kHex + " a", LineKind::NotUnderstood, std::nullopt, true},
      {"tab", kHex + "\ta", LineKind::NotUnderstood, std::nullopt, true},
      {"blanks before the digest", "  " + kHex + "  a", LineKind::NotUnderstood, std::nullopt, true},
      {"SHA-1 GNU", kSha1 + "  a", LineKind::Gnu, Entry{DigestKind::Sha1, kSha1, "a"}, false},
      {"SHA-256 GNU", kSha256 + " *a", LineKind::Gnu, Entry{DigestKind::Sha256, kSha256, "a", true}, false},
      {"SHA-512 GNU", kSha512 + "  a", LineKind::Gnu, Entry{DigestKind::Sha512, kSha512, "a"}, false},

      {"BSD tag", "MD5 (a) = " + kHex, LineKind::Bsd, Entry{DigestKind::Md5, kHex, "a"}, true},
      {"BSD upper-case hex", "MD5 (a) = " + kUpperHex, LineKind::Bsd, Entry{DigestKind::Md5, kHex, "a"}, true},
      {"OpenSSL form", "MD5(a)= " + kHex, LineKind::Bsd, Entry{DigestKind::Md5, kHex, "a", false, true}, true},
      {"BSD name holding \") = \"", "MD5 (a) = b) = " + kHex, LineKind::Bsd, Entry{DigestKind::Md5, kHex, "a) = b"},
       true},
      {"BSD name with parentheses", "MD5 ((p)) = " + kHex, LineKind::Bsd, Entry{DigestKind::Md5, kHex, "(p)"}, true},
      {"BSD name of blanks", "MD5 (  ) = " + kHex, LineKind::Bsd, Entry{DigestKind::Md5, kHex, "  "}, true},
      {"BSD escaped", "\\MD5 (back\\\\slash\\n) = " + kHex, LineKind::Bsd,
       Entry{DigestKind::Md5, kHex, "back\\slash\n"}, true},
      {"OpenSSL form escaped", "\\MD5(a\\\\b)= " + kHex, LineKind::Bsd,
       Entry{DigestKind::Md5, kHex, "a\\b", false, true}, true},
      {"BSD trailing carriage return", "MD5 (a) = " + kHex + "\r", LineKind::Bsd, Entry{DigestKind::Md5, kHex, "a"},
       true},
      {"BSD unknown escape", "\\MD5 (a\\t) = " + kHex, LineKind::NotUnderstood, std::nullopt, false},
      {"BSD unbalanced parenthesis", "MD5 (a = " + kHex, LineKind::NotUnderstood, std::nullopt, false},
      {"BSD cut short", "MD5 (", LineKind::NotUnderstood, std::nullopt, false},
      {"BSD digest one digit short", "MD5 (a) = " + kHex.substr(1), LineKind::NotUnderstood, std::nullopt, false},
      {"BSD blank after the digest", "MD5 (a) = " + kHex + " ", LineKind::NotUnderstood, std::nullopt, false},
      {"BSD two blanks after the tag", "MD5  (a) = " + kHex, LineKind::NotUnderstood, std::nullopt, false},
      // md5sum -c takes any blanks around "=" and a name of nothing.
      {"BSD and OpenSSL forms mixed", "MD5 (a)= " + kHex, LineKind::NotUnderstood, std::nullopt, true},
      {"BSD blanks around =", "MD5 (a)  =  " + kHex, LineKind::NotUnderstood, std::nullopt, true},
      {"BSD empty name", "MD5 () = " + kHex, LineKind::NotUnderstood, std::nullopt, true},
      {"BSD SHA-1", "SHA1 (a) = " + kSha1, LineKind::Bsd, Entry{DigestKind::Sha1, kSha1, "a"}, false},
      {"BSD SHA-256", "SHA256 (a) = " + kSha256, LineKind::Bsd, Entry{DigestKind::Sha256, kSha256, "a"}, false},
      {"OpenSSL SHA-256", "SHA256(a)= " + kSha256, LineKind::Bsd,
       Entry{DigestKind::Sha256, kSha256, "a", false, true}, false},
      {"BSD SHA-512", "SHA512 (a) = " + kSha512, LineKind::Bsd, Entry{DigestKind::Sha512, kSha512, "a"}, false},
      {"SHA256 tag with an MD5 digest", "SHA256 (a) = " + kHex, LineKind::NotUnderstood, std::nullopt, false},

      // md5sum -c reads both as lines of one blank (": ..." and " ...").
      {"own layout", kHex + " : " + kTimestamp + " : /x", LineKind::Provendex, std::nullopt, true},
      {"own layout marked changed, also GNU binary mode", kHex + " * " + kTimestamp + " : /x", LineKind::Provendex,
       std::nullopt, true},
      {"own layout with the error text", std::string(kErrorText) + " : " + kTimestamp + " : /x",
       LineKind::Provendex, std::nullopt, false},
      {"own layout one character short", kHex + " : " + kTimestamp + " : ", LineKind::NotUnderstood, std::nullopt,
       true},
      {"comment", "# made by hand", LineKind::Comment, std::nullopt, true},
      {"blank before #", " # not a comment", LineKind::NotUnderstood, std::nullopt, false},
      {"empty", "", LineKind::Blank, std::nullopt, true},
      {"carriage return alone", "\r", LineKind::Blank, std::nullopt, true},
      // md5sum -c warns about a line of blanks; it says nothing.
      {"blanks and tabs", " \t ", LineKind::Blank, std::nullopt, false},
  };
  return cases;
}

// Lets a failed comparison print names instead of numbers. A new LineKind needs a case here: two
// kinds without one would both give "?" and compare as equal.
const char* KindName(LineKind kind) {
  switch (kind) {
    case LineKind::Blank: return "Blank";
    case LineKind::Comment: return "Comment";
    case LineKind::Provendex: return "Provendex";
    case LineKind::Gnu: return "Gnu";
    case LineKind::Bsd: return "Bsd";
    case LineKind::NotUnderstood: return "NotUnderstood";
  }
  return "?";
}

// ASSERT_TRUE returns from this helper alone, so a missing entry skips the field checks below but
// the caller goes on with its remaining checks and rows.
void ExpectEntry(const std::optional<ListEntry>& got, const Entry& want, const char* what) {
  ASSERT_TRUE(got.has_value()) << what;
  EXPECT_EQ(got->digestKind, want.kind) << what;
  EXPECT_EQ(got->digest, want.digest) << what;
  EXPECT_EQ(got->name, want.name) << what;
  EXPECT_EQ(got->binary, want.binary) << what;
  EXPECT_EQ(got->openSslForm, want.openSslForm) << what;
}

TEST(ListLayout, ClassifiesAndParsesEachLine) {
  for (const LineCase& c : LineCases()) {
    const LineClass lineClass = ClassifyLine(c.line);
    EXPECT_STREQ(KindName(lineClass.kind), KindName(c.kind)) << c.what;
    // Both parsers see every line, whatever its class, to show that no GNU line is also taken as
    // BSD or the reverse.
    const std::optional<ListEntry> gnu = ParseGnuLine(c.line);
    const std::optional<ListEntry> bsd = ParseBsdLine(c.line);
    if (c.kind == LineKind::Gnu) {
      ExpectEntry(gnu, *c.entry, c.what);
      EXPECT_FALSE(bsd) << c.what;
    } else if (c.kind == LineKind::Bsd) {
      ExpectEntry(bsd, *c.entry, c.what);
      EXPECT_FALSE(gnu) << c.what;
    } else if (c.kind != LineKind::Provendex) {
      // Own-layout lines are left out of this branch because one marked changed is also valid GNU
      // binary mode, so ParseGnuLine may take it. Blank lines, comments and lines not understood
      // must be refused by both parsers.
      EXPECT_FALSE(gnu) << c.what;
      EXPECT_FALSE(bsd) << c.what;
    }
    // The digest kind is compared only where the row states one.
    if (c.entry) {
      EXPECT_EQ(lineClass.digest, c.entry->kind) << c.what;
    }
  }
}

// The table's last column says what md5sum -c makes of each line; where it
// takes a line that is not understood here, the table's comments say why.
TEST_F(ListFileTest, Md5sumCheckTakesTheLinesTheTableSays) {
  for (const LineCase& c : LineCases()) {
    EXPECT_EQ(Md5sumTakesLine(root_, c.line), c.md5sumTakesIt) << c.what;
  }
}

// ClassifyLine sees a line without its file and prefers the own layout. ReadEntry is told the
// file's format, so the same bytes become an ordinary GNU entry there.
TEST(ListLayout, OwnLayoutWinsOverGnuBinaryModeButNotInsideAGnuFile) {
  const std::string both = kHex + " * " + kTimestamp + " : /x";
  EXPECT_EQ(ClassifyLine(both).kind, LineKind::Provendex);
  // Read as GNU it is binary mode with a name that begins with a blank.
  const std::optional<ListEntry> entry = ReadEntry({ListLayout::Gnu, DigestKind::Md5}, both);
  // Stops the test before the dereferences below if the line was refused.
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->binary);
  EXPECT_EQ(entry->name, " " + kTimestamp + " : /x");
}

// Layout and digest kind must both match: the GNU MD5 format turns down "MD5 (a) = ..." for its
// layout and a 40-digit GNU line for its digest. The coreutils and OpenSSL spellings count as one
// BSD layout.
TEST(ListLayout, ReadEntryTakesOnlyLinesOfTheFilesLayoutAndDigest) {
  const ListFormat gnuMd5{ListLayout::Gnu, DigestKind::Md5};
  const ListFormat bsdMd5{ListLayout::Bsd, DigestKind::Md5};
  const ListFormat gnuSha256{ListLayout::Gnu, DigestKind::Sha256};
  // A default ListFormat stands for the own layout, whose files yield no foreign entries even from
  // a good GNU line.
  const ListFormat own{};
  const struct {
    ListFormat format;
    std::string line;
    bool taken;
  } cases[] = {
      {gnuMd5, kHex + "  a", true},
      {gnuMd5, "MD5 (a) = " + kHex, false},
      {gnuMd5, kSha1 + "  a", false},
      {gnuMd5, kHex + " : " + kTimestamp + " : /x", false},
      {gnuMd5, "# note", false},
      {bsdMd5, "MD5 (a) = " + kHex, true},
      {bsdMd5, "MD5(a)= " + kHex, true},
      {bsdMd5, kHex + "  a", false},
      {bsdMd5, "SHA256 (a) = " + kSha256, false},
      {gnuSha256, kSha256 + "  a", true},
      {gnuSha256, kHex + "  a", false},
      {own, kHex + "  a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadEntry(c.format, c.line).has_value(), c.taken) << c.line;
}

// Comments, blank lines and lines not understood leave the decision open. The 55-character cut of
// an own line is one of these, as it stops just where the path would begin, so the GNU line after
// it decides.
TEST(ListLayout, TheFirstLineWithALayoutDecidesTheFile) {
  const std::string own = kHex + " : " + kTimestamp + " : /x";
  const std::string ownChanged = kHex + " * " + kTimestamp + " : /x";
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int decidingLine;  // -1: undecided at the end
    // An undecided file and one in the own layout both expect {}, so the format can't tell them
    // apart; decidingLine and decided() do. Rows naming only a layout rely on the default digest
    // kind being MD5.
    ListFormat format;
  } cases[] = {
      {"empty file", {}, -1, {}},
      {"comments, blanks and lines not understood only", {"# a", "", "junk", kHex + " a"}, -1, {}},
      {"own layout", {"# a", own, kHex + "  a"}, 1, {}},
      {"own layout marked changed", {ownChanged, kHex + "  a"}, 0, {}},
      {"GNU after a comment and a blank line", {"# a", "", kHex + "  a", own}, 2, {ListLayout::Gnu}},
      {"GNU after a line not understood", {"MD5 (a = " + kHex, kHex + " *a"}, 1, {ListLayout::Gnu}},
      {"GNU after a short own line", {own.substr(0, 55), "\\" + kHex + "  a\\\\b"}, 1, {ListLayout::Gnu}},
      {"BSD", {"MD5 (a) = " + kHex, own}, 0, {ListLayout::Bsd}},
      {"OpenSSL", {"MD5(a)= " + kHex}, 0, {ListLayout::Bsd}},
      {"SHA-256 GNU", {kSha256 + "  a"}, 0, {ListLayout::Gnu, DigestKind::Sha256}},
      {"SHA-1 BSD", {"SHA1 (a) = " + kSha1}, 0, {ListLayout::Bsd, DigestKind::Sha1}},
  };
  for (const auto& c : cases) {
    LayoutDecider decider;
    int decidingLine = -1;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      // Feeding goes on after the decision, so that later lines of another layout are shown not to
      // change the format. The index is kept from the first true result.
      if (decider.Feed(c.lines[i]) && decidingLine < 0) decidingLine = static_cast<int>(i);
    }
    EXPECT_EQ(decidingLine, c.decidingLine) << c.what;
    EXPECT_EQ(decider.decided(), c.decidingLine >= 0) << c.what;
    EXPECT_EQ(decider.format().layout, c.format.layout) << c.what;
    EXPECT_EQ(decider.format().digest, c.format.digest) << c.what;
  }
}

// Display names have a hyphen that the BSD tags lack, "SHA-256" against "SHA256". A hex digit
// holds 4 bits, so SHA-256 has 256 / 4 = 64 digits.
TEST(ListLayout, DigestNamesForTheRefusal) {
  const struct {
    DigestKind kind;
    const char* name;
    std::size_t hexLength;
  } cases[] = {{DigestKind::Md5, "MD5", 32},         {DigestKind::Sha1, "SHA-1", 40},
               {DigestKind::Sha224, "SHA-224", 56},   {DigestKind::Sha256, "SHA-256", 64},
               {DigestKind::Sha384, "SHA-384", 96},   {DigestKind::Sha512, "SHA-512", 128}};
  for (const auto& c : cases) {
    EXPECT_EQ(DigestDisplayName(c.kind), c.name);
    EXPECT_EQ(DigestHexLength(c.kind), c.hexLength) << c.name;
  }
}

// A backslash, line feed or carriage return in the name is written as an escape, and a backslash
// at the start of the line says so: "lf\ncr\r" becomes "lf\\ncr\\r" behind it. Blanks and
// parentheses stay as they are.
TEST(ListLayout, FormatsLinesAsMd5sumWritesThem) {
  const struct {
    std::string name;
    std::string gnu;
    std::string bsd;
  } cases[] = {
      {"a", kHex + "  a", "MD5 (a) = " + kHex},
      {" lead and trail ", kHex + "   lead and trail ", "MD5 ( lead and trail ) = " + kHex},
      {"back\\slash", "\\" + kHex + "  back\\\\slash", "\\MD5 (back\\\\slash) = " + kHex},
      {"lf\ncr\r", "\\" + kHex + "  lf\\ncr\\r", "\\MD5 (lf\\ncr\\r) = " + kHex},
      {"a) = b", kHex + "  a) = b", "MD5 (a) = b) = " + kHex},
  };
  for (const auto& c : cases) {
    // Upper-case digits go in and lower-case ones are expected. value_or turns a refusal into a
    // text that no row expects, so it shows as a mismatch.
    EXPECT_EQ(FormatGnuLine(kUpperHex, c.name).value_or("nothing"), c.gnu);
    EXPECT_EQ(FormatBsdLine(kHex, c.name).value_or("nothing"), c.bsd);
  }
  EXPECT_EQ(FormatGnuLine(kHex, "a", GnuMode::Binary).value_or("nothing"), kHex + " *a");
  EXPECT_EQ(FormatBsdLine(kHex, "a", BsdForm::OpenSsl).value_or("nothing"), "MD5(a)= " + kHex);
  // Without a kind given, the tag follows from the length: 64 digits give SHA256.
  EXPECT_EQ(FormatBsdLine(kSha256, "a").value_or("nothing"), "SHA256 (a) = " + kSha256);
}

// The last digest has 31 digits and a "g", so its length is right and only the digit check can
// refuse it. Both writers must return nothing rather than a line that would be read back
// differently or not at all.
TEST(ListLayout, RefusesToFormatWhatNoReaderTakesBack) {
  const struct {
    std::string digest;
    std::string name;
  } cases[] = {
      {kHex, ""},
      {kHex, "a\0b"s},
      {std::string(kErrorText), "a"},
      {kHex.substr(1), "a"},
      {kHex.substr(1) + "g", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(FormatGnuLine(c.digest, c.name)) << c.digest << " " << c.name;
    EXPECT_FALSE(FormatBsdLine(c.digest, c.name)) << c.digest << " " << c.name;
  }
}

// In binary mode the name's leading blank would follow the "*", giving " * 12/15/26 01:52:44 : x"
// after the digest, which is the own layout marked changed. In text mode a blank stands in place
// of the "*", and the line reads back as GNU with the name intact.
TEST(ListLayout, BinaryModeLineThatWouldLookLikeTheOwnLayoutIsWrittenInTextMode) {
  const std::string name = " " + kTimestamp + " : x";
  const std::optional<std::string> line = FormatGnuLine(kHex, name, GnuMode::Binary);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, kHex + "  " + name);
  EXPECT_EQ(ClassifyLine(*line).kind, LineKind::Gnu);
  EXPECT_EQ(ParseGnuLine(*line)->name, name);
}

// Files with awkward names: what md5sum and md5sum --tag write for them is
// what the formatting writes, it parses back to the exact names, and md5sum -c
// accepts the lines written here.
TEST_F(ListFileTest, AgreesWithMd5sumOnAwkwardNames) {
  const std::vector<std::string> names = {
      "a", "b c", " lead", "trail ", "back\\slash", "lf\nname", "cr\rname", "inv\xff\xfeutf", "-dash", "x : y",
      "(paren", "par)en", "a) = b", "mixed\\\n\r", "*star", "#hash"};
  // "--" ends the options, so that "-dash" is taken as a file name.
  std::vector<std::string> args = {"md5sum", "--"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Contents differ from file to file, so a digest paired with the wrong name would fail the
    // md5sum -c run at the end.
    Write(names[i], "content " + std::to_string(i));
    args.push_back(names[i]);
  }
  // One way of running md5sum with the parser and writer that must reproduce it. The lambdas
  // capture nothing, which is what lets them convert to plain function pointers.
  struct Form {
    const char* what;
    std::vector<std::string> options;
    std::optional<ListEntry> (*parse)(std::string_view);
    std::optional<std::string> (*format)(const ListEntry&);
  };
  const Form forms[] = {
      {"text", {}, ParseGnuLine, [](const ListEntry& e) { return FormatGnuLine(e.digest, e.name); }},
      {"binary", {"-b"}, ParseGnuLine,
       [](const ListEntry& e) { return FormatGnuLine(e.digest, e.name, GnuMode::Binary); }},
      {"tag", {"--tag"}, ParseBsdLine, [](const ListEntry& e) { return FormatBsdLine(e.digest, e.name); }},
  };
  for (const Form& form : forms) {
    std::vector<std::string> formArgs = args;
    // Inserted straight after the program name, since an option placed behind "--" would be read
    // as a file name.
    formArgs.insert(formArgs.begin() + 1, form.options.begin(), form.options.end());
    const ToolRun run = RunTool(root_, formArgs);
    ASSERT_EQ(run.status, 0) << form.what << run.err;
    std::string written;
    // Output comes in argument order, one line per file. Splitting at line feeds holds even for
    // "lf\nname", because md5sum writes that line feed as an escape.
    std::size_t start = 0;
    for (const std::string& name : names) {
      const std::size_t end = run.out.find('\n', start);
      ASSERT_NE(end, std::string::npos) << form.what;
      const std::string line = run.out.substr(start, end - start);
      start = end + 1;
      const std::optional<ListEntry> entry = form.parse(line);
      ASSERT_TRUE(entry) << form.what << ": " << line;
      EXPECT_EQ(entry->name, name) << form.what;
      // Compared byte for byte with the tool's own line, so a wrong escape or mode marker shows
      // even where the name parsed correctly.
      EXPECT_EQ(form.format(*entry).value_or("nothing"), line) << form.what;
      written += *form.format(*entry) + "\n";
    }
    testing::WriteBytes(At("ours.md5"), written);
    // --strict makes an improperly formatted line fail the run; without it md5sum would only warn
    // and could still exit with 0.
    const ToolRun check = RunTool(root_, {"md5sum", "-c", "--strict", "ours.md5"});
    EXPECT_EQ(check.status, 0) << form.what << "\n" << check.out << check.err;
  }
}

TEST_F(ListFileTest, Md5sumCheckAcceptsOpenSslFormAndRenamedBinaryLines) {
  // The name that makes FormatGnuLine fall back to text mode even though binary mode is asked for
  // below.
  const std::string awkward = " " + kTimestamp + " : x";
  const std::vector<std::string> names = {"a", "back\\slash", awkward};
  std::string lines;
  for (const std::string& name : names) {
    const std::string path = Write(name, name);
    const ToolRun run = RunTool(root_, {"md5sum", "--", name});
    // For "back\\slash" md5sum puts a backslash before the digest, so the 32 digits start at index
    // 1 there and at 0 for the other names.
    const std::string digest = run.out.substr(run.out.front() == '\\' ? 1 : 0, 32);
    // Every file gets two lines, one OpenSSL and one GNU. If a writer refused, "nothing" would go
    // into the list as a malformed line and the strict check would fail.
    lines += FormatBsdLine(digest, name, BsdForm::OpenSsl).value_or("nothing") + "\n";
    lines += FormatGnuLine(digest, name, GnuMode::Binary).value_or("nothing") + "\n";
  }
  testing::WriteBytes(At("ours.md5"), lines);
  const ToolRun check = RunTool(root_, {"md5sum", "-c", "--strict", "ours.md5"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
}  // namespace provendex
