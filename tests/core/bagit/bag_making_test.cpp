// bag FOLDER then check: the payload moved under data/ byte for byte, the
// manifests agreeing with coreutils' checksum tools, an interrupted run
// finished by the next, bag --update after the payload changed, and check's
// verdicts on the bags made.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "bag_fixture.h"
#include "provendex/bag_lines.h"
#include "provendex/bag_making.h"
#include "provendex/tag_file_text.h"

namespace provendex::testing {
namespace {

namespace fs = std::filesystem;

// Every regular file below `folder`, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
  }
  return files;
}

// The names the lists are tested with: blanks, percent signs, a line feed,
// a carriage return, bytes that are no UTF-8, a leading "-", a folder named
// data and a hidden file.
const std::map<std::string, std::string> kAwkward = {
    {"a b.txt", "blank"},      {"p%25q%", "percent"}, {"l\nf", "line feed"}, {"c\rr", "carriage return"},
    {"\xFF\xFE.bin", "bytes"}, {"-lead", "dash"},      {"data/x", "data"},    {".hidden", ""},
    {"sub/deeper/z", "deep"}};

class BagMaking : public BagTest {
 protected:
  std::string MakeFolder(const std::string& name, const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) Write(name + "/" + path, bytes);
    return At(name);
  }
  // Each line of the manifest made by `tool`'s kind agrees with the tool.
  void ExpectManifestAgrees(const std::string& bag, const std::string& manifest, const std::string& tool,
                            std::size_t lines) {
    const std::vector<std::string> manifestLines = SplitTagLines(ReadBytes(bag + "/" + manifest));
    EXPECT_EQ(manifestLines.size(), lines) << manifest;
    for (const std::string& line : manifestLines) {
      const auto parsed = ParseManifestLine(line);
      ASSERT_TRUE(parsed.has_value()) << line;
      EXPECT_EQ(parsed->digest, OracleDigest(tool, bag + "/" + parsed->path)) << line;
    }
  }
};

TEST_F(BagMaking, AwkwardNamesRoundTrip) {
  const std::string folder = MakeFolder("photos", kAwkward);
  const ToolRun made = RunCli({"bag", "--info", "Source-Organization: Example Library", "photos"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "");
  std::map<std::string, std::string> expected;
  for (const auto& [path, bytes] : kAwkward) expected["data/" + path] = bytes;
  std::map<std::string, std::string> payload;
  for (const auto& [path, bytes] : FilesBelow(folder)) {
    if (path.starts_with("data/")) payload[path] = bytes;
  }
  EXPECT_EQ(payload, expected);
  ExpectManifestAgrees(folder, "manifest-sha256.txt", "sha256sum", kAwkward.size());
  ExpectManifestAgrees(folder, "manifest-sha512.txt", "sha512sum", kAwkward.size());
  // The tag manifest names no awkward file: sha256sum -c checks it as it is.
  EXPECT_EQ(std::system(("cd " + Quoted(folder) + " && sha256sum --quiet -c tagmanifest-sha256.txt").c_str()), 0);
  const std::string info = ReadBytes(folder + "/bag-info.txt");
  EXPECT_NE(info.find("Payload-Oxum: 53.9\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Source-Organization: Example Library\n"), std::string::npos) << info;
  EXPECT_EQ(ReadBytes(folder + "/bagit.txt"), "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n");
  EXPECT_FALSE(fs::exists(folder + "/" + kBaggingJournal));

  const ToolRun checked = RunCli({"check", "photos"});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out, "");
  EXPECT_NE(checked.err.find("photos: valid bag, 9 files, 53 bytes"), std::string::npos) << checked.err;

  // The name with a line feed is one finding line, in md5sum's escaped form.
  Write("photos/data/l\nf", "changed");
  const ToolRun changed = RunCli({"check", "photos/bagit.txt"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.out, "BAG Payload-Oxum says 9 files of 53 bytes; the payload holds 9 files of 51 bytes\n"
                         "\\CHANGED data/l\\nf\n");
}

TEST_F(BagMaking, ChosenKindsAndRefusals) {
  MakeFolder("f", {{"x", "x"}});
  EXPECT_EQ(RunCli({"bag", "--digest=md5,sha1,blake2b", "f"}).status, 0);
  ExpectManifestAgrees(At("f"), "manifest-md5.txt", "md5sum", 1);
  ExpectManifestAgrees(At("f"), "manifest-sha1.txt", "sha1sum", 1);
  ExpectManifestAgrees(At("f"), "manifest-blake2b.txt", "b2sum", 1);
  EXPECT_FALSE(fs::exists(At("f/manifest-sha512.txt")));
  EXPECT_EQ(RunCli({"check", "f"}).status, 0);

  const ToolRun again = RunCli({"bag", "f"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("is a bag already"), std::string::npos) << again.err;
  EXPECT_EQ(RunCli({"bag", "--digest=crc32", "f"}).status, 2);
  EXPECT_EQ(RunCli({"bag", "--info", "no colon", "f"}).status, 2);
  EXPECT_EQ(RunCli({"bag", "missing-folder"}).status, 2);
}

// A run cut short after recording its moves: some entries moved into the
// staging folder, the rest not. The next run finishes the moves and the bag.
TEST_F(BagMaking, InterruptedRunIsFinishedByTheNext) {
  const std::string folder = MakeFolder("f", {{"a", "1"}, {"data/b", "2"}, {"l\nc", "3"}});
  Write(std::string("f/") + kBaggingJournal, "a\ndata\nl%0Ac\n");
  fs::create_directory(folder + "/.provendex-bagging.data");
  fs::rename(folder + "/a", folder + "/.provendex-bagging.data/a");
  const ToolRun made = RunCli({"bag", "f"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::map<std::string, std::string> payload = {{"data/a", "1"}, {"data/data/b", "2"}, {"data/l\nc", "3"}};
  for (const auto& [path, bytes] : payload) EXPECT_EQ(ReadBytes(folder + "/" + path), bytes) << path;
  EXPECT_FALSE(fs::exists(folder + "/" + kBaggingJournal));
  EXPECT_FALSE(fs::exists(folder + "/.provendex-bagging.data"));
  EXPECT_EQ(RunCli({"check", "f"}).status, 0);
}

// Cut short after the payload took the name data, before bagit.txt.
TEST_F(BagMaking, RunCutShortBeforeTheDeclarationIsFinished) {
  const std::string folder = MakeFolder("f", {{"data/a", "1"}});
  Write(std::string("f/") + kBaggingJournal, "a\n");
  const ToolRun made = RunCli({"bag", "f"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(ReadBytes(folder + "/data/a"), "1");
  EXPECT_EQ(RunCli({"check", "f"}).status, 0);
}

TEST_F(BagMaking, UpdateRewritesTheManifestsAfterThePayloadChanged) {
  const std::string folder = MakeFolder("f", {{"a", "1"}, {"b", "2"}});
  ASSERT_EQ(RunCli({"bag", "--info", "Contact-Name: A. Archivist", "f"}).status, 0);
  Write("f/data/a", "one");
  Write("f/data/c", "3");
  ::unlink((folder + "/data/b").c_str());
  const ToolRun before = RunCli({"check", "f"});
  EXPECT_EQ(before.status, 1);
  EXPECT_NE(before.out.find("CHANGED data/a\nMISSING data/b\nNEW data/c\n"), std::string::npos) << before.out;

  const ToolRun updated = RunCli({"bag", "--update", "f"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(ReadBytes(folder + "/data/a"), "one");
  const std::string info = ReadBytes(folder + "/bag-info.txt");
  EXPECT_NE(info.find("Contact-Name: A. Archivist\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Payload-Oxum: 4.2\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("Payload-Oxum: 2.2"), std::string::npos) << info;
  const ToolRun after = RunCli({"check", "f"});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
  ExpectManifestAgrees(folder, "manifest-sha256.txt", "sha256sum", 2);
}

TEST_F(BagMaking, UnreadablePayloadFileIsNamed) {
  const std::string folder = MakeFolder("f", {{"a", "1"}, {"secret", "2"}});
  ASSERT_EQ(RunCli({"bag", "f"}).status, 0);
  ::chmod(root_.c_str(), 0755);
  ::chmod((folder + "/data/secret").c_str(), 0);
  const ToolRun run = RunCli({"check", "f"}, /*asNobody=*/true);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "UNREADABLE data/secret: Permission denied\n");
  EXPECT_NE(run.err.find("cannot read file data/secret: Permission denied"), std::string::npos) << run.err;
}

TEST_F(BagMaking, JsonOfABag) {
  MakeFolder("f", {{"a", "1"}});
  ASSERT_EQ(RunCli({"bag", "f"}).status, 0);
  Write("f/data/a", "2");
  const ToolRun run = RunCli({"check", "--json", "f"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\"valid\": false"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"changed\": [\"data/a\"]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"version\": \"1.0\""), std::string::npos) << run.out;
}

}  // namespace
}  // namespace provendex::testing
