// A fixture with a fresh folder below /tmp for each test, removed with
// everything in it afterwards, also where the test took permissions away.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "file_bytes.h"

namespace provendex::testing {

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pdx-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
  }
  void TearDown() override {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }

  // A path below the temporary folder.
  std::string At(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes `bytes` at `relative`, folders on the way included; the full path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::string path = At(relative);
    WriteBytes(path, bytes);
    return path;
  }

  std::string root_;
};

}  // namespace provendex::testing
