// The path parts and the three forms of a recorded path, under the POSIX
// rules used here and the Windows rules kept for list files written there.
#include "provendex/path_rules.h"

#include <string>

#include <gtest/gtest.h>

namespace provendex {
namespace {

// The table below fills these fields by position and all of them are strings, so swapping two
// would still compile and quietly check the wrong part.
struct Parts {
  // Keeps its closing separator or colon, so directory and fileName joined give back the whole
  // path in every row: "C:" and "x.md5" make "C:x.md5".
  std::string directory;
  // Stops before the separator that follows it, as in "C:" or "\\srv\pub". It is empty in every
  // Posix row, and under Windows for a path such as "\Data\a.jpg" that names no drive.
  std::string drive;
  std::string fileName;
  // Runs from the last dot behind the last separator, dot included: "archive.tar.gz" gives ".gz".
  // As "\" separates nothing under Posix, "C:\a.b\c" has the extension ".b\c" there and none under
  // Windows.
  std::string extension;
};

void ExpectParts(const std::string& path, PathRules rules, const Parts& expected) {
  // Each path is checked once per rule set, so the path alone would not tell which of the two
  // checks failed.
  const char* set = rules == PathRules::Posix ? "posix" : "windows";
  EXPECT_EQ(DirectoryPart(path, rules), expected.directory) << set << " " << path;
  EXPECT_EQ(DrivePart(path, rules), expected.drive) << set << " " << path;
  EXPECT_EQ(FileNamePart(path, rules), expected.fileName) << set << " " << path;
  EXPECT_EQ(ExtensionPart(path, rules), expected.extension) << set << " " << path;
}

// The same text splits differently under each rule set. In "C:\dir/file.txt" Windows cuts at the
// "\" and leaves "dir/file.txt" as the name, while Posix cuts at the "/" and leaves "file.txt".
TEST(PathRules, PartsOfAPathUnderBothRuleSets) {
  const struct {
    std::string path;
    // Directory and drive may overlap: for "\\srv\pub" the directory ends after "\\srv\", with
    // "pub" as the file name, yet the drive is the whole path.
    Parts windows;
    Parts posix;
  } cases[] = {
      {R"(C:\Lists\photos.md5)", {R"(C:\Lists\)", "C:", "photos.md5", ".md5"}, {"", "", R"(C:\Lists\photos.md5)", ".md5"}},
      {R"(\\srv\pub\lists\x.md5)",
       {R"(\\srv\pub\lists\)", R"(\\srv\pub)", "x.md5", ".md5"},
       {"", "", R"(\\srv\pub\lists\x.md5)", ".md5"}},
      {R"(\\srv\pub\lists\x)", {R"(\\srv\pub\lists\)", R"(\\srv\pub)", "x", ""}, {"", "", R"(\\srv\pub\lists\x)", ""}},
      {R"(\\srv\pub\)", {R"(\\srv\pub\)", R"(\\srv\pub)", "", ""}, {"", "", R"(\\srv\pub\)", ""}},
      {R"(\\srv\pub)", {R"(\\srv\)", R"(\\srv\pub)", "pub", ""}, {"", "", R"(\\srv\pub)", ""}},
      {R"(\\srv\)", {R"(\\srv\)", R"(\\srv)", "", ""}, {"", "", R"(\\srv\)", ""}},
      {R"(\\srv)", {R"(\\)", R"(\\srv)", "srv", ""}, {"", "", R"(\\srv)", ""}},
      {R"(\\)", {R"(\\)", R"(\\)", "", ""}, {"", "", R"(\\)", ""}},
      {"x.md5", {"", "", "x.md5", ".md5"}, {"", "", "x.md5", ".md5"}},
      {"", {"", "", "", ""}, {"", "", "", ""}},
      {"C:", {"C:", "C:", "", ""}, {"", "", "C:", ""}},
      {"C:x.md5", {"C:", "C:", "x.md5", ".md5"}, {"", "", "C:x.md5", ".md5"}},
      {R"(\Data\a.jpg)", {R"(\Data\)", "", "a.jpg", ".jpg"}, {"", "", R"(\Data\a.jpg)", ".jpg"}},
      {R"(C:\a.b\c)", {R"(C:\a.b\)", "C:", "c", ""}, {"", "", R"(C:\a.b\c)", ".b\\c"}},
      {R"(C:\dir/file.txt)", {R"(C:\)", "C:", "dir/file.txt", ".txt"}, {"C:\\dir/", "", "file.txt", ".txt"}},
      {"/home/u/lists/photos.md5", {"", "", "/home/u/lists/photos.md5", ".md5"}, {"/home/u/lists/", "", "photos.md5", ".md5"}},
      {"/home/u/a:b.c", {"/home/u/a:", "", "b.c", ".c"}, {"/home/u/", "", "a:b.c", ".c"}},
      {"/a.b/c", {"", "", "/a.b/c", ".b/c"}, {"/a.b/", "", "c", ""}},
      {"/", {"", "", "/", ""}, {"/", "", "", ""}},
      {"archive.tar.gz", {"", "", "archive.tar.gz", ".gz"}, {"", "", "archive.tar.gz", ".gz"}},
  };
  for (const auto& c : cases) {
    ExpectParts(c.path, PathRules::Windows, c.windows);
    ExpectParts(c.path, PathRules::Posix, c.posix);
  }
}

// A recorded path resolved the way a reader does it, against the list file's
// own directory and drive parts.
std::string Resolve(const std::string& recorded, const std::string& listFile, PathRules rules) {
  // A bare list name such as "x.md5" supplies an empty directory and an empty drive, so the
  // recorded path comes back unchanged. "C:\Lists\photos.md5" supplies "C:\Lists\" for relative
  // paths and "C:" for those that start with a separator.
  return ResolveRecordedPath(recorded, DirectoryPart(listFile, rules), DrivePart(listFile, rules), rules);
}

// A path written the way a list is saved: relative to the list's folder, or
// to its drive.
std::string Write(const std::string& path, const std::string& listFile, PathRules rules) {
  // The closing separator matters when this is used as a prefix: "C:\Lists\" does not match
  // "C:\ListsOld\c.jpg", which a plain "C:\Lists" would.
  const std::string baseFolder = DirectoryPart(listFile, rules);
  // The drive is taken from the folder, not from the list file as in Resolve; for the list files
  // used here both give the same drive, which the way back relies on.
  return WrittenPath(path, baseFolder, DrivePart(baseFolder, rules), rules);
}

// Under Windows a leading "/" counts as rooted just like "\", so "/Data/a.jpg" gets the list's
// "C:" put before it and keeps its slashes.
TEST(PathRules, RecordedPathsResolveAgainstTheListFile) {
  const struct {
    PathRules rules;
    std::string listFile;
    std::string recorded;
    // Compared as exact text: the parts are only joined, so "..\b.jpg" becomes "C:\Lists\..\b.jpg"
    // with the ".." still in it.
    std::string full;
  } cases[] = {
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(2001\a.jpg)", R"(C:\Lists\2001\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(\Data\a.jpg)", R"(C:\Data\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", "/Data/a.jpg", "C:/Data/a.jpg"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(D:\a.jpg)", R"(D:\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(\\srv\pub\a.jpg)", R"(\\srv\pub\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(..\b.jpg)", R"(C:\Lists\..\b.jpg)"},
      {PathRules::Windows, R"(\\srv\pub\lists\x.md5)", R"(\a.jpg)", R"(\\srv\pub\a.jpg)"},
      {PathRules::Windows, R"(\\srv\pub\lists\x.md5)", "a.jpg", R"(\\srv\pub\lists\a.jpg)"},
      {PathRules::Windows, "x.md5", R"(2001\a.jpg)", R"(2001\a.jpg)"},
      {PathRules::Windows, "x.md5", R"(\Data\a.jpg)", R"(\Data\a.jpg)"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "2001/a.jpg", "/home/u/lists/2001/a.jpg"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "/data/a.jpg", "/data/a.jpg"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "../b.jpg", "/home/u/lists/../b.jpg"},
      {PathRules::Posix, "/home/u/lists/photos.md5", R"(C:\a.jpg)", R"(/home/u/lists/C:\a.jpg)"},
      // "\" is an ordinary character here: such a name is relative.
      {PathRules::Posix, "/home/u/lists/photos.md5", R"(\odd name)", R"(/home/u/lists/\odd name)"},
      {PathRules::Posix, "x.md5", "2001/a.jpg", "2001/a.jpg"},
      {PathRules::Posix, "x.md5", "/data/a.jpg", "/data/a.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Resolve(c.recorded, c.listFile, c.rules), c.full) << c.listFile << " " << c.recorded;
  }
}

// Prefixes are matched by exact case, even under Windows: "c:\Lists\b.jpg" is written whole beside
// a list in "C:\Lists\".
TEST(PathRules, PathsAreWrittenRelativeWhereTheyCanBeAndReadBackWhole) {
  const struct {
    PathRules rules;
    std::string listFile;
    std::string path;
    // The folder is tried before the drive: "C:\Lists\2001\a.jpg" loses "C:\Lists\",
    // "C:\Data\a.jpg" loses only "C:", and "D:\a.jpg" shares neither and stays whole. Posix has no
    // drive to drop, so there a path outside the folder stays whole.
    std::string written;
  } cases[] = {
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(C:\Lists\2001\a.jpg)", R"(2001\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(C:\Data\a.jpg)", R"(\Data\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(C:\ListsOld\c.jpg)", R"(\ListsOld\c.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(D:\a.jpg)", R"(D:\a.jpg)"},
      {PathRules::Windows, R"(C:\Lists\photos.md5)", R"(c:\Lists\b.jpg)", R"(c:\Lists\b.jpg)"},
      {PathRules::Windows, R"(\\srv\pub\lists\x.md5)", R"(\\srv\pub\lists\a.jpg)", "a.jpg"},
      {PathRules::Windows, R"(\\srv\pub\lists\x.md5)", R"(\\srv\pub\data\a.jpg)", R"(\data\a.jpg)"},
      {PathRules::Windows, R"(\\srv\pub\lists\x.md5)", R"(\\srv\other\a.jpg)", R"(\\srv\other\a.jpg)"},
      {PathRules::Windows, R"(\\srv\pub\lists\x.md5)", R"(C:\a.jpg)", R"(C:\a.jpg)"},
      {PathRules::Windows, "x.md5", R"(C:\Lists\a.jpg)", R"(C:\Lists\a.jpg)"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "/home/u/lists/2001/a.jpg", "2001/a.jpg"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "/home/u/listsOld/c.jpg", "/home/u/listsOld/c.jpg"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "/data/a.jpg", "/data/a.jpg"},
      {PathRules::Posix, "/home/u/lists/photos.md5", R"(/home/u/lists/\odd name)", R"(\odd name)"},
      {PathRules::Posix, "/home/u/lists/photos.md5", "/home/u/Lists/a.jpg", "/home/u/Lists/a.jpg"},
      {PathRules::Posix, "x.md5", "/home/u/lists/a.jpg", "/home/u/lists/a.jpg"},
  };
  for (const auto& c : cases) {
    // Kept in a variable because the second check reads back the text really produced, not the one
    // the table expects.
    const std::string written = Write(c.path, c.listFile, c.rules);
    EXPECT_EQ(written, c.written) << c.listFile << " " << c.path;
    // Every path here is a full one, so reading through the same list file
    // must give it back exactly.
    EXPECT_EQ(Resolve(written, c.listFile, c.rules), c.path) << c.listFile << " " << c.path;
  }
}

}  // namespace
}  // namespace provendex
