// One form for every path: absolute, without ".", ".." or doubled "/", links
// kept; paths that name nothing stay as they were.
#include "provendex/long_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

class LongPathTest : public testing::TemporaryFolderTest {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    TemporaryFolderTest::SetUp();
    fs::create_directories(root_ + "/a/inner");
    fs::create_directories(root_ + "/b");
    std::ofstream(root_ + "/b/file.txt") << "x";
    std::ofstream(root_ + "/caf\xe9 \x80.txt") << "x";
    ASSERT_EQ(symlink("b", (root_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (root_ + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("a/inner", (root_ + "/deep").c_str()), 0);
    // Relative paths are taken against the working directory, as the kernel
    // names it (a temporary folder may itself be reached through a link).
    ASSERT_EQ(chdir(root_.c_str()), 0);
    cwd_ = fs::current_path().string();
  }
  void TearDown() override {
    fs::current_path(previous_);
    TemporaryFolderTest::TearDown();
  }

  fs::path previous_;
  std::string cwd_;
};

TEST_F(LongPathTest, ExistingPathsBecomeAbsoluteAndLexicallyNormal) {
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"b/file.txt", cwd_ + "/b/file.txt"},
      {"./a/../b", cwd_ + "/b"},
      {"a/inner/../../b/./file.txt", cwd_ + "/b/file.txt"},
      {"b/", cwd_ + "/b"},
      {".", cwd_},
      {"/" + root_ + "//b//file.txt", root_ + "/b/file.txt"},
      {root_ + "/a/inner/", root_ + "/a/inner"},
      {root_ + "/b/file.txt", root_ + "/b/file.txt"},
      {"/", "/"},
      {"/..", "/"},
      {"//", "/"},
      // A link stays a link: the path the user sees is kept.
      {"link/file.txt", cwd_ + "/link/file.txt"},
      {"link", cwd_ + "/link"},
      // A dangling link is still something that exists under that name.
      {"dangling", cwd_ + "/dangling"},
      // ".." after a link leads to the target's parent: it is kept, so the
      // path still names the file the kernel finds there.
      {"deep/../inner", cwd_ + "/deep/../inner"},
      {"deep/../../b/./file.txt", cwd_ + "/deep/../../b/file.txt"},
      {"link/../a", cwd_ + "/link/../a"},
      {"caf\xe9 \x80.txt", cwd_ + "/caf\xe9 \x80.txt"},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    ToLongPathName(path);
    EXPECT_EQ(path, c.expected) << c.path;
  }
}

TEST_F(LongPathTest, PathsThatNameNothingStayExactlyAsTheyWere) {
  for (const std::string unchanged : {"", "missing.txt", "./missing/../b", "b/file.txt/", "a//missing",
                                      "/no/such/../place", "caf\xe9 missing"}) {
    std::string path = unchanged;
    ToLongPathName(path);
    EXPECT_EQ(path, unchanged);
  }
}

TEST_F(LongPathTest, InLongFormOnlyWhatToLongPathNameLeavesAsItIs) {
  const struct {
    std::string path;
    bool inLongForm;
  } cases[] = {
      {"/", true},
      {root_ + "/b/file.txt", true},
      {root_ + "/b/missing.txt", true},
      {root_ + "/link", true},
      {root_ + "/b/.hidden", true},
      {root_ + "/b/...", true},
      {root_ + "/b/..x", true},
      {"", false},
      {"b/file.txt", false},
      {"//", false},
      {root_ + "/b/", false},
      {root_ + "//b/file.txt", false},
      {root_ + "/./b/file.txt", false},
      {root_ + "/a/../b/file.txt", false},
      {root_ + "/b/.", false},
      {root_ + "/b/..", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InLongForm(c.path), c.inLongForm) << c.path;
    if (!c.inLongForm) continue;
    std::string converted = c.path;
    ToLongPathName(converted);
    EXPECT_EQ(converted, c.path) << "a path in its long form is left as it is";
  }
}

}  // namespace
}  // namespace provendex
