// check BAG against a table of small bags, one for each rule of the format:
// the bag's files, the exit status, the finding lines on standard output and
// a text the warnings or the summary on standard error must hold. The
// digests in the manifests come from coreutils' checksum tools.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "bag_fixture.h"

namespace provendex::testing {
namespace {

// The two lines every valid bagit.txt consists of. Cases about the version or the encoding write
// their own text in its place.
const std::string kDeclaration = "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n";

// One bag being built in its own folder.
struct Bag {
  // The bag's folder without a slash at its end, as the methods add one.
  std::string dir;

  // The cases count on WriteBytes to replace a file written earlier and to make missing parent
  // folders, such as data/sub.
  void File(const std::string& relative, const std::string& bytes) const { WriteBytes(dir + "/" + relative, bytes); }
  // "DIGEST  written" for the file at `relative`, by `tool`.
  std::string Line(const std::string& tool, const std::string& relative, const std::string& written = "") const {
    // The digest is taken from the file as it stands on disk at the time of the call, so the file
    // has to be written first. With `written` the line names another path than the one hashed,
    // which the cases use for encoded names, the binary marker and a wrong digest.
    return BagTest_OracleDigest(tool, dir + "/" + relative) + "  " + (written.empty() ? relative : written) + "\n";
  }
  // A valid 1.0 bag of `payload` (paths below data/): SHA-256 and SHA-512
  // manifests, bag-info.txt with its Payload-Oxum, a SHA-256 tag manifest.
  void Standard(const std::map<std::string, std::string>& payload) const {
    std::string sha256, sha512;
    std::size_t bytes = 0;
    for (const auto& [path, content] : payload) {
      File(path, content);
      bytes += content.size();
      sha256 += Line("sha256sum", path);
      sha512 += Line("sha512sum", path);
    }
    File("bagit.txt", kDeclaration);
    File("manifest-sha256.txt", sha256);
    File("manifest-sha512.txt", sha512);
    // Payload-Oxum is the byte total, a dot and the number of files: "10.2" for kTwoFiles. The
    // indented "Library" continues the value of the line above it, so the standard bag covers
    // folded values as well.
    File("bag-info.txt", "Source-Organization: Example\n  Library\nPayload-Oxum: " + std::to_string(bytes) + "." +
                             std::to_string(payload.size()) + "\n");
    TagManifest();
  }
  // Hashes the declaration, bag-info.txt and the two payload manifests as they are now. A case
  // that rewrites one of these calls it again, or the check would also report that file as
  // changed. All four have to exist; other tag files, such as fetch.txt, are not listed.
  void TagManifest() const {
    File("tagmanifest-sha256.txt", Line("sha256sum", "bagit.txt") + Line("sha256sum", "bag-info.txt") +
                                       Line("sha256sum", "manifest-sha256.txt") +
                                       Line("sha256sum", "manifest-sha512.txt"));
  }
  // One pointer shared by all bags, which lets Line reach the fixture's digest function from
  // outside the fixture. It is null until SetUp of BagCheckTable has run, so Line may be called
  // only inside a test of that fixture.
  static std::string (*BagTest_OracleDigest)(const std::string&, const std::string&);
};
std::string (*Bag::BagTest_OracleDigest)(const std::string&, const std::string&) = nullptr;

// Six bytes and four, together the 10 bytes in 2 files that the expected texts name. Changing a
// content here means changing those texts too.
const std::map<std::string, std::string> kTwoFiles = {{"data/a.txt", "alpha\n"}, {"data/sub/b.bin", "beta"}};

// One row of the table. `make` fills the bag's folder when the test runs, not when the table is
// built.
struct BagCase {
  std::string name;
  std::function<void(const Bag&)> make;
  // In this table 0 is a valid bag, even one with warnings, 1 a bag with findings, and 2 a folder
  // that cannot be checked as a bag.
  int status;
  std::string out;      // standard output, exactly
  std::string errHas;   // a text standard error holds
};

class BagCheckTable : public BagTest {
 protected:
  void SetUp() override {
    BagTest::SetUp();
    // Set before each test, since the builders call Line. OracleDigest has to stay a static
    // member, or its address would not fit a plain function pointer.
    Bag::BagTest_OracleDigest = &BagTest::OracleDigest;
  }
};

// Many cases start from a valid bag, break one thing and then renew the tag manifest, so that the
// expected output holds that fault alone. Where TagManifest is not called again, either its four
// files are unchanged or the stale digest is what the case is about.
std::vector<BagCase> Cases() {
  return {
      {"valid", [](const Bag& b) { b.Standard(kTwoFiles); }, 0, "", "valid bag, 2 files, 10 bytes"},
      // The layouts of the format's own examples: a basic bag with an MD5
      // manifest alone and one blank between digest and path, and a bag
      // whose payload is all still to be fetched (lengths unknown, "-").
      {"the basic bag of the examples",
       [](const Bag& b) {
         b.File("data/27613-h/images/q172.png", "\x89PNG");
         b.File("data/27613-h/images/q172.txt", "q172");
         b.File("bagit.txt", kDeclaration);
         std::string manifest;
         for (const char* path : {"data/27613-h/images/q172.png", "data/27613-h/images/q172.txt"}) {
           // Line puts two blanks after the digest; cutting it to the 32 digits of an MD5 and
           // adding one blank gives the layout this case wants.
           manifest += b.Line("md5sum", path).substr(0, 32) + " " + path + "\n";
         }
         b.File("manifest-md5.txt", manifest);
       },
       0, "", "valid bag, 2 files, 8 bytes"},
      {"the bag of the examples whose payload is to be fetched",
       [](const Bag& b) {
         b.File("bagit.txt", kDeclaration);
         // The digests are written out because the payload files do not exist here and cannot be
         // hashed.
         b.File("manifest-md5.txt",
                "49afbd86a1ca9f34b677a3f09655eae9 data/27613-h/images/q172.png\n"
                "408ad21d50cef31da4df6d9ed81b01a7 data/27613-h/images/q172.txt\n");
         b.File("fetch.txt",
                "https://example.com/data/27613-h/images/q172.png - data/27613-h/images/q172.png\n"
                "https://example.com/data/27613-h/images/q172.txt - data/27613-h/images/q172.txt\n");
       },
       1, "NOT-FETCHED data/27613-h/images/q172.png\nNOT-FETCHED data/27613-h/images/q172.txt\n",
       "not valid: 2 not yet fetched"},
      {"changed",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // As long as the old content, so Payload-Oxum still holds and the digest alone shows the
         // change.
         b.File("data/a.txt", "ALPHA\n");
       },
       1, "CHANGED data/a.txt\n", "not valid: 1 changed"},
      {"missing",
       [](const Bag& b) {
         // Removing the four bytes of b.bin leaves 1 file of 6 bytes, so the bag fails twice: by
         // its Payload-Oxum and by the listed file that is gone.
         b.Standard(kTwoFiles);
         ::unlink((b.dir + "/data/sub/b.bin").c_str());
       },
       1, "BAG Payload-Oxum says 2 files of 10 bytes; the payload holds 1 files of 6 bytes\nMISSING data/sub/b.bin\n",
       "1 missing"},
      {"hidden file not listed",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // An empty file raises the count from 2 to 3 but leaves the total at 10 bytes; the name
         // with a dot shows that hidden files are counted too.
         b.File("data/.hidden", "");
       },
       1, "BAG Payload-Oxum says 2 files of 10 bytes; the payload holds 3 files of 10 bytes\nNEW data/.hidden\n",
       "1 not listed"},
      {"listed in fetch.txt, not yet fetched",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // With no file to compare, the digest of far.txt needs just the right length: 64 digits
         // here and 128 for SHA-512. The file stands in both manifests, since a path absent from
         // one is a finding of its own.
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/a.txt") + b.Line("sha256sum", "data/sub/b.bin") +
                                           std::string(64, '0') + "  data/far.txt\n");
         b.File("manifest-sha512.txt", b.Line("sha512sum", "data/a.txt") + b.Line("sha512sum", "data/sub/b.bin") +
                                           std::string(128, '0') + "  data/far.txt\n");
         b.File("fetch.txt", "https://example.org/far.txt 12 data/far.txt\n");
         b.TagManifest();
       },
       1, "NOT-FETCHED data/far.txt\n", "not valid: 1 not yet fetched"},
      {"a folder without bagit.txt is no bag", [](const Bag& b) { b.File("data/a", "a"); }, 2, "", "not a regular file"},
      {"bagit.txt is a folder", [](const Bag& b) { b.File("bagit.txt/x", ""); }, 2, "", "bagit.txt is a folder"},
      {"data is a file",
       [](const Bag& b) {
         b.File("bagit.txt", kDeclaration);
         // A regular file takes the name of the payload folder, so the expected finding is about
         // data itself and not about any file in it.
         b.File("data", "x");
         b.File("manifest-sha256.txt", "");
       },
       1, "BAG data is not a folder\n", ""},
      {"byte-order mark",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The tag manifest is renewed after this, so the digest of bagit.txt matches and the mark
         // is what remains to report.
         b.File("bagit.txt", "\xEF\xBB\xBF" + kDeclaration);
         b.TagManifest();
       },
       1, "BAG bagit.txt begins with a byte-order mark\n", ""},
      {"a third declaration line",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         b.File("bagit.txt", kDeclaration + "Extra: 1\n");
         b.TagManifest();
       },
       1, "BAG bagit.txt has 3 lines, not the two declaration lines\n", ""},
      {"unknown version",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         b.File("bagit.txt", "BagIt-Version: 2.0\nTag-File-Character-Encoding: UTF-8\n");
         b.TagManifest();
       },
       1, "BAG bagit.txt declares BagIt-Version 2.0, not a known version (0.93 to 1.0)\n", ""},
      {"paths leading out of the bag",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The file is really there and has the content of data/a.txt, so its digest would match
         // if it were opened. From the bag's folder, data/../../outside.txt leads to it. The error
         // has to come from the form of the path, not from a missing file or a wrong digest.
         b.File("../outside.txt", "alpha\n");
         const std::string digest = b.Line("sha256sum", "data/a.txt").substr(0, 64);
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/a.txt") + b.Line("sha256sum", "data/sub/b.bin") +
                                           digest + "  data/../../outside.txt\n" + digest + "  /etc/passwd\n" +
                                           digest + "  ~/x\n" + digest + "  C:/x\n" + digest + "  \\\\host\\x\n");
         b.TagManifest();
       },
       1,
       "BAG manifest-sha256.txt line 3: the path data/../../outside.txt holds ..; no file outside the bag is opened\n"
       "BAG manifest-sha256.txt line 4: the path /etc/passwd is absolute; no file outside the bag is opened\n"
       "BAG manifest-sha256.txt line 5: the path ~/x starts with ~; no file outside the bag is opened\n"
       "BAG manifest-sha256.txt line 6: the path C:/x is a drive name; no file outside the bag is opened\n"
       "BAG manifest-sha256.txt line 7: the path \\\\host\\x is a network (UNC) name; no file outside the bag is "
       "opened\n",
       "5 bag errors"},
      {"listed twice alike in 1.0",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The third line repeats the first, digest included. Under version 1.0 that is an error;
         // the next case has the same manifest under 0.97, where it is a warning and the bag stays
         // valid.
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/a.txt") + b.Line("sha256sum", "data/sub/b.bin") +
                                           b.Line("sha256sum", "data/a.txt"));
         b.TagManifest();
       },
       1, "BAG manifest-sha256.txt line 3: data/a.txt is listed twice\n", ""},
      {"listed twice alike in 0.97",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // bagit.txt is in the tag manifest as well, so the call below covers both this file and
         // the changed manifest.
         b.File("bagit.txt", "BagIt-Version: 0.97\nTag-File-Character-Encoding: UTF-8\n");
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/a.txt") + b.Line("sha256sum", "data/sub/b.bin") +
                                           b.Line("sha256sum", "data/a.txt"));
         b.TagManifest();
       },
       0, "", "warning: manifest-sha256.txt line 3: data/a.txt is listed twice"},
      {"listed twice with two digests",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The third line pairs the digest of b.bin with the path of a.txt, so a.txt has two
         // digests that disagree.
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/a.txt") + b.Line("sha256sum", "data/sub/b.bin") +
                                           b.Line("sha256sum", "data/sub/b.bin", "data/a.txt"));
         b.TagManifest();
       },
       1, "BAG manifest-sha256.txt line 3: data/a.txt is listed again with another digest\n", ""},
      {"names differing only in case",
       [](const Bag& b) { b.Standard({{"data/Photo.jpg", "1"}, {"data/photo.jpg", "2"}}); }, 0, "",
       "warning: data/Photo.jpg and data/photo.jpg differ only in letter case"},
      {"names differing only in normalization form",
       [](const Bag& b) { b.Standard({{"data/caf\xC3\xA9", "1"}, {"data/cafe\xCC\x81", "2"}}); }, 0, "",
       "Unicode normalization form"},
      {"md5sum binary marker",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The star before the path is how md5sum marks binary mode. It has to be taken off to
         // find data/a.txt, which the SHA-512 manifest names without it.
         b.File("manifest-sha256.txt",
                b.Line("sha256sum", "data/a.txt", "*data/a.txt") + b.Line("sha256sum", "data/sub/b.bin"));
         b.TagManifest();
       },
       0, "", "bears md5sum's binary marker"},
      {"files a system leaves behind", [](const Bag& b) { b.Standard({{"data/.DS_Store", "x"}, {"data/Thumbs.db", ""}}); },
       0, "", "data/Thumbs.db is a file a system leaves behind"},
      {"unknown digest kind passed over",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The line holds no real digest, which shows that a manifest of an unknown kind is not
         // checked, just warned about.
         b.File("manifest-sha3.txt", "whatever  data/a.txt\n");
       },
       0, "", "manifest-sha3.txt: the digest kind sha3 is not known"},
      {"every known kind",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // Adds MD5, SHA-1 and BLAKE2b to the two kinds of the standard bag. The tag manifest need
         // not be renewed, as it does not list the added files.
         b.File("manifest-md5.txt", b.Line("md5sum", "data/a.txt") + b.Line("md5sum", "data/sub/b.bin"));
         b.File("manifest-sha1.txt", b.Line("sha1sum", "data/a.txt") + b.Line("sha1sum", "data/sub/b.bin"));
         b.File("manifest-blake2b.txt", b.Line("b2sum", "data/a.txt") + b.Line("b2sum", "data/sub/b.bin"));
       },
       0, "", "valid bag"},
      {"tag file changed",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // The Payload-Oxum stays true and TagManifest is not called again, so the old digest of
         // bag-info.txt is the one thing that no longer fits.
         b.File("bag-info.txt", "Source-Organization: Other\nPayload-Oxum: 10.2\n");
       },
       1, "CHANGED bag-info.txt\n", "differs from tagmanifest-sha256.txt"},
      {"not listed in every payload manifest",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // b.bin is still listed in the SHA-256 manifest, so it is no NEW file; the finding is
         // that the two manifests disagree on what the payload is.
         b.File("manifest-sha512.txt", b.Line("sha512sum", "data/a.txt"));
         b.TagManifest();
       },
       1, "BAG data/sub/b.bin is not listed in manifest-sha512.txt\n", ""},
      {"Payload-Oxum alone wrong",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // One byte too many with the right count: the byte total alone is enough for the finding.
         b.File("bag-info.txt", "Payload-Oxum: 11.2\n");
         b.TagManifest();
       },
       1, "BAG Payload-Oxum says 2 files of 11 bytes; the payload holds 2 files of 10 bytes\n", ""},
      {"no payload manifest",
       [](const Bag& b) {
         b.File("bagit.txt", kDeclaration);
         // With no manifest to list it, the payload file is reported as NEW besides the error
         // about the bag.
         b.File("data/a", "a");
       },
       1, "BAG no payload manifest (manifest-ALG.txt) of a known digest kind\nNEW data/a\n", ""},
      {"blanks, tabs, ./ and line ends of every kind",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         const std::string a = b.Line("sha256sum", "data/a.txt").substr(0, 64);
         const std::string sub = b.Line("sha256sum", "data/sub/b.bin").substr(0, 64);
         // The first line has a blank, a tab and a blank before "./" and ends in CR LF; the second
         // has one tab and ends in a lone CR. Both must still lead to the files the SHA-512
         // manifest names plainly.
         b.File("manifest-sha256.txt", a + " \t ./data/a.txt\r\n" + sub + "\tdata/sub/b.bin\r");
         // A lone CR ends the first line and CR LF the second; the indented B continues
         // Contact-Name.
         b.File("bag-info.txt", "Payload-Oxum: 10.2\rContact-Name: A\r\n B\n");
         b.TagManifest();
       },
       0, "", "valid bag"},
      {"percent-encoded names in either case",
       [](const Bag& b) {
         b.Standard({{"data/l\nf", "1"}, {"data/c\rr", "2"}, {"data/p%25", "3"}});
         // Replaces the raw names from Standard, whose line breaks would split a manifest line.
         // The file really called p%25 is written p%2525, as its own percent sign is encoded:
         // decoded once it gives p%25, decoded twice it would name another file.
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/l\nf", "data/l%0af") +
                                           b.Line("sha256sum", "data/c\rr", "data/c%0Dr") +
                                           b.Line("sha256sum", "data/p%25", "data/p%2525"));
         // The letter case of the hex digits is swapped against the SHA-256 manifest, so each line
         // break is read in both spellings and must give the same path.
         b.File("manifest-sha512.txt", b.Line("sha512sum", "data/l\nf", "data/l%0Af") +
                                           b.Line("sha512sum", "data/c\rr", "data/c%0dr") +
                                           b.Line("sha512sum", "data/p%25", "data/p%2525"));
         b.TagManifest();
       },
       0, "", "valid bag, 3 files"},
      {"ISO-8859-1 tag files",
       [](const Bag& b) {
         b.Standard({{"data/caf\xC3\xA9.txt", "x"}});
         b.File("bagit.txt", "BagIt-Version: 1.0\nTag-File-Character-Encoding: ISO-8859-1\n");
         // The file's name on disk is UTF-8 (C3 A9 for the accented letter), while the manifest
         // holds the one byte E9. The path is found once the manifest is decoded by the declared
         // encoding.
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/caf\xC3\xA9.txt", "data/caf\xE9.txt"));
         b.File("manifest-sha512.txt", b.Line("sha512sum", "data/caf\xC3\xA9.txt", "data/caf\xE9.txt"));
         b.TagManifest();
       },
       0, "", "valid bag"},
      {"UTF-16 tag files",
       [](const Bag& b) {
         b.Standard({{"data/x", "x"}});
         b.File("bagit.txt", "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-16\n");
         const std::string line = b.Line("sha256sum", "data/x");
         std::string wide = "\xFF\xFE";  // little-endian, with its byte-order mark
         // The line is plain ASCII, so a zero byte after each character makes it UTF-16
         // little-endian.
         for (const char c : line) wide += std::string(1, c) + '\0';
         // Standard wrote the other manifests and bag-info.txt as single bytes, which do not fit
         // the declared UTF-16. They are removed below, which leaves this manifest as the one to
         // decode; bagit.txt itself stays in UTF-8.
         b.File("manifest-sha256.txt", wide);
         ::unlink((b.dir + "/manifest-sha512.txt").c_str());
         ::unlink((b.dir + "/bag-info.txt").c_str());
         ::unlink((b.dir + "/tagmanifest-sha256.txt").c_str());
       },
       0, "", "valid bag"},
      {"tag file that does not decode",
       [](const Bag& b) {
         b.Standard({{"data/x", "x"}});
         b.File("bagit.txt", "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-16LE\n");
         // The length is given because the text begins with a zero byte, which would end a C
         // string at once. The unit D800 at byte 0 is the first error, and with no manifest read,
         // data/x is not listed anywhere.
         b.File("manifest-sha256.txt", std::string("\x00\xD8\x41", 3));  // a lone surrogate, then half a unit
         ::unlink((b.dir + "/manifest-sha512.txt").c_str());
         ::unlink((b.dir + "/bag-info.txt").c_str());
         ::unlink((b.dir + "/tagmanifest-sha256.txt").c_str());
       },
       1, "BAG manifest-sha256.txt cannot be read: its bytes are not UTF-16LE (at byte 0)\nNEW data/x\n", ""},
      {"link out of the bag",
       [](const Bag& b) {
         // The link is added to an otherwise valid bag. The expected output has no NEW line and no
         // Payload-Oxum error, so the link must not be counted as a payload file.
         b.Standard(kTwoFiles);
         ::symlink("/etc/hostname", (b.dir + "/data/link").c_str());
       },
       1, "BAG data/link is a link that leads out of the bag (not followed)\n", ""},
      {"a line that is not a digest and a path",
       [](const Bag& b) {
         b.Standard(kTwoFiles);
         // One line has no blank to part a digest from a path, the other has a path but three
         // digits in place of 64. The two good lines stay in front, so no payload file is
         // reported.
         b.File("manifest-sha256.txt", b.Line("sha256sum", "data/a.txt") + b.Line("sha256sum", "data/sub/b.bin") +
                                           "nonsense\n" + "abc data/a.txt\n");
         b.TagManifest();
       },
       1,
       "BAG manifest-sha256.txt line 3: not a digest and a path\n"
       "BAG manifest-sha256.txt line 4: the digest is not 64 hexadecimal digits\n",
       ""},
  };
}

TEST_F(BagCheckTable, EveryRuleGivesItsStatusAndFindings) {
  for (const BagCase& c : Cases()) {
    // Adds the case's name to any failure below. The checks are EXPECT, so one failing case does
    // not stop the rest of the table.
    SCOPED_TRACE(c.name);
    std::string folder = c.name;
    // The case's name becomes its folder's name, with blanks, commas and dots turned into "_":
    // "bagit.txt is a folder" gives "bagit_txt_is_a_folder". Names in the table have to differ, or
    // two bags would be built in one folder.
    for (char& ch : folder) ch = ch == ' ' || ch == ',' || ch == '.' ? '_' : ch;
    const Bag bag{At(folder)};
    ::mkdir(bag.dir.c_str(), 0755);
    c.make(bag);
    const ToolRun run = RunCli({"check", folder});
    EXPECT_EQ(run.status, c.status) << run.err;
    // Standard output is compared whole, so an extra finding or another order fails the case,
    // while standard error is searched for one text.
    EXPECT_EQ(run.out, c.out) << run.err;
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace provendex::testing

namespace provendex::testing {
namespace {

// Under strace: a manifest line naming a file outside the bag, and a link in
// the payload to it, make no open of that file.
TEST_F(BagCheckTable, NoFileOutsideTheBagIsOpened) {
  const Bag bag{At("bag")};
  bag.Standard(kTwoFiles);
  // The same content as data/a.txt, so the digest below is the right one for this file, and an
  // attempt to verify it would look like any other listed file.
  Write("outside.txt", "alpha\n");
  const std::string digest = bag.Line("sha256sum", "data/a.txt").substr(0, 64);
  // Names the outside file twice, by a way up through ".." and by its absolute path. The tag
  // manifest is not renewed, which does no harm here: the status is 1 in any case and the output
  // is thrown away.
  bag.File("manifest-sha256.txt", bag.Line("sha256sum", "data/a.txt") + bag.Line("sha256sum", "data/sub/b.bin") +
                                      digest + "  data/../../outside.txt\n" + digest + "  " + At("outside.txt") +
                                      "\n");
  ASSERT_EQ(::symlink(At("outside.txt").c_str(), At("bag/data/link").c_str()), 0);
  const std::string trace = At("trace");
  // -f follows child processes and threads too, so an open made by a worker is recorded as well.
  // The trace goes to a file beside the bag, apart from the program's own output.
  const std::string command = "strace -f -qq -e trace=open,openat,openat2 -o " + Quoted(trace) + " " +
                              Quoted(PROVENDEX_CLI_PATH) + " check " + Quoted(bag.dir) + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // strace passes on the exit status of the program it runs, so 1 means the check itself ended
  // with findings.
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string opens = ReadBytes(trace);
  // Proves that the trace recorded the payload being opened; without this, an empty trace would
  // pass the next check.
  EXPECT_NE(opens.find("data/a.txt"), std::string::npos) << "the trace holds the opens: " << opens.substr(0, 400);
  EXPECT_EQ(opens.find("outside.txt"), std::string::npos) << opens;
}

}  // namespace
}  // namespace provendex::testing
