// coreutils' sha1sum, sha256sum, sha512sum and b2sum as the oracles, both
// ways, on the tree of awkward names: lists they write are checked here and
// exactly the changes reported; lists recorded, rewritten and exported here
// pass their "-c --strict" in the list's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checksum_oracle_fixture.h"

namespace provendex::testing {
namespace {

struct Kind {
  std::string tool;       // the coreutils program: the oracle
  std::string name;       // what --digest takes
  std::string extension;  // of a list file that names the kind
};

const std::vector<Kind> kKinds = {
    {"sha1sum", "sha1", "sha1"},
    {"sha256sum", "sha256", "sha256"},
    {"sha512sum", "sha512", "sha512"},
    // 128 digits as SHA-512's: only the list's name says BLAKE2b.
    {"b2sum", "blake2b", "b2"},
};

class ShaOracleTest : public ChecksumOracleTest {};

TEST_F(ShaOracleTest, ListsTheToolsWroteAreCheckedAndExactlyTheChangesReported) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.tool);
    const std::string gnu = "gnu." + kind.extension;
    const std::string tag = "tag." + kind.extension;
    ASSERT_EQ(InTree(kind.tool + " --" + Names() + " >" + gnu + " && " + kind.tool + " --tag --" + Names() + " >" + tag)
                  .status,
              0);
    for (const std::string& list : {gnu, tag}) {
      SCOPED_TRACE(list);
      const ShellRun clean = InTree(Cli() + " check -q " + list);
      EXPECT_EQ(clean.status, 0) << clean.out << ReadBytes(At("err"));
      EXPECT_EQ(clean.out, "");
    }
  }
  Write("tree/back\\slash", "changed");
  std::filesystem::remove(At("tree/-dash"));
  for (const Kind& kind : kKinds) {
    for (const std::string& list : {"gnu." + kind.extension, "tag." + kind.extension}) {
      SCOPED_TRACE(list);
      const ShellRun changed = InTree(Cli() + " check -q " + list);
      EXPECT_EQ(changed.status, 1);
      EXPECT_EQ(changed.out, "CHANGED back\\slash\nMISSING -dash\n");
    }
  }
}

TEST_F(ShaOracleTest, ListsRecordedRewrittenAndExportedHerePassTheToolsStrictCheck) {
  for (const Kind& kind : kKinds) {
    for (const std::string format : {"gnu", "bsd"}) {
      SCOPED_TRACE(kind.tool + " " + format);
      const std::string list = "recorded." + kind.extension;
      std::filesystem::remove(At("tree/" + list));
      const ShellRun record =
          InTree(Cli() + " record -q --digest=" + kind.name + " --format=" + format + " -o " + list + " --" + Names());
      ASSERT_EQ(record.status, 0) << ReadBytes(At("err"));
      ShellRun check = InTree(kind.tool + " -c --strict " + list);
      EXPECT_EQ(check.status, 0) << check.out << ReadBytes(At("tree/" + list));
      EXPECT_EQ(OkLines(check.out), kAwkwardNames.size()) << check.out;
    }
  }
  // Every file changes; written back by recalc, each list still has its
  // kind, and exported it is as its tool writes it.
  for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) Write("tree/" + kAwkwardNames[i], std::string(i + 1, 'y'));
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.tool);
    const std::string list = "recorded." + kind.extension;
    EXPECT_EQ(InTree(Cli() + " recalc " + list).status, 1);  // every file changed
    ShellRun check = InTree(kind.tool + " -c --strict " + list);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(OkLines(check.out), kAwkwardNames.size()) << check.out;

    const ShellRun exported = InTree(Cli() + " export --format=gnu " + list);
    ASSERT_EQ(exported.status, 0) << ReadBytes(At("err"));
    Write("tree/exported.list", exported.out);
    check = InTree(kind.tool + " -c --strict exported.list");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(OkLines(check.out), kAwkwardNames.size()) << check.out;
  }
}

TEST_F(ShaOracleTest, OpensslDigestLinesAreChecked) {
  // openssl 3 writes "SHA2-256(name)= <hex>", "BLAKE2B-512(name)= <hex>".
  for (const std::string_view option : {"-sha1", "-sha256", "-sha512", "-blake2b512"}) {
    SCOPED_TRACE(option);
    ASSERT_EQ(InTree("openssl dgst " + std::string(option) + " ' lead' 'trail ' ./-dash >openssl.list").status, 0);
    const ShellRun check = InTree(Cli() + " check openssl.list");
    EXPECT_EQ(check.status, 0) << ReadBytes(At("err")) << ReadBytes(At("tree/openssl.list"));
    EXPECT_NE(ReadBytes(At("err")).find("3 files checked: all unchanged"), std::string::npos) << ReadBytes(At("err"));
  }
}

TEST_F(ShaOracleTest, KindsThatCannotBeUsedAreRefusedByName) {
  struct Case {
    std::string commandLine;
    std::string said;  // in standard error
  };
  const std::vector<Case> cases = {
      {"record --digest=sha3 -o x.list a", "unknown digest 'sha3'; known digests: md5, sha1, sha256, sha512, blake2b"},
      {"record --digest=sha256 --format=provendex -o x.md5 a",
       "SHA-256 digests cannot be written in the program's own layout"},
      {"record -o x.sha384 a", "x.sha384 is named for SHA-384 digests, which this version does not compute"},
      {"diff gnu.sha256 gnu.sha512", "lists of two kinds cannot be compared"},
      {"record --digest=sha512 -o gnu.sha256 a", "gnu.sha256 holds SHA-256 digests; it was left as it was"},
  };
  Write("tree/a", "abc");
  ASSERT_EQ(InTree("sha256sum a >gnu.sha256 && sha512sum a >gnu.sha512").status, 0);
  const std::string before = ReadBytes(At("tree/gnu.sha256"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(InTree(Cli() + " " + c.commandLine).status, 2);
    EXPECT_NE(ReadBytes(At("err")).find(c.said), std::string::npos) << ReadBytes(At("err"));
  }
  EXPECT_FALSE(std::filesystem::exists(At("tree/x.list")));
  EXPECT_FALSE(std::filesystem::exists(At("tree/x.md5")));
  EXPECT_EQ(ReadBytes(At("tree/gnu.sha256")), before);
}

}  // namespace
}  // namespace provendex::testing
