#include "provendex/file_digest.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "shell.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

constexpr char kUntouched[] = "text from before the call";
constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

using FileDigestTest = testing::TemporaryFolderTest;
using testing::Md5sumOf;

std::string PseudoRandomBytes(std::size_t length, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(length, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

TEST_F(FileDigestTest, EmptyFileAndAbcGiveTheKnownDigests) {
  std::string text;
  ASSERT_TRUE(FileDigest(Write("empty", ""), text));
  EXPECT_EQ(text, kEmptyDigest);
  ASSERT_TRUE(FileDigest(Write("abc", "abc"), text));
  EXPECT_EQ(text, "900150983cd24fb0d6963f7d28e17f72");
}

// Lengths around the padding and block boundaries, around the size of one
// read, and a file of several reads.
TEST_F(FileDigestTest, AgreesWithMd5sumAcrossSizes) {
  const std::size_t sizes[] = {0,    3,    55,   56,   63,   64,    65,         119,
                               120,  1023, 1024, 1025, 262143, 262144, 262145, 5 * 1024 * 1024 + 17};
  for (std::size_t size : sizes) {
    const std::string path =
        Write("size-" + std::to_string(size), PseudoRandomBytes(size, static_cast<unsigned>(size)));
    std::string text;
    ASSERT_TRUE(FileDigest(path, text)) << "size " << size;
    EXPECT_EQ(text.size(), kDigestTextLength);
    EXPECT_EQ(text, Md5sumOf(path)) << "size " << size;
  }
}

TEST_F(FileDigestTest, BytesAreDigestedAsStored) {
  const std::string content("line one\r\nline two\nzero\0byte\x1a" "after end-of-file mark\r\n\x1a", 54);
  const std::string path = Write("mixed", content);
  ASSERT_EQ(fs::file_size(path), content.size());
  std::string text;
  ASSERT_TRUE(FileDigest(path, text));
  EXPECT_EQ(text, Md5sumOf(path));
}

TEST_F(FileDigestTest, LinkToFileIsFollowed) {
  const std::string target = Write("target", "abc");
  const std::string link = At("link");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  std::string text;
  ASSERT_TRUE(FileDigest(link, text));
  EXPECT_EQ(text, "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(FileDigestTest, WhatIsNoRegularFileLeavesTextUntouched) {
  const std::string folder = At("sub");
  fs::create_directory(folder);
  const std::string linkToFolder = At("link-to-folder");
  ASSERT_EQ(::symlink(folder.c_str(), linkToFolder.c_str()), 0);
  const std::string danglingLink = At("dangling");
  ASSERT_EQ(::symlink(At("nothing").c_str(), danglingLink.c_str()), 0);

  const std::string socketPath = At("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const std::string existing = Write("abc", "abc");
  const std::string cases[] = {
      At("missing"),
      "",
      folder,
      linkToFolder,
      danglingLink,
      socketPath,
      "/dev/null",
      existing + "/below-a-file",
      existing + std::string(1, '\0') + "tail",  // names nothing, though its head does
  };
  for (const std::string& path : cases) {
    std::string text = kUntouched;
    EXPECT_FALSE(FileDigest(path, text)) << path;
    EXPECT_EQ(text, kUntouched) << path;
  }
  ::close(listener);
}

// A FIFO with no writer would block a plain open for ever.
TEST_F(FileDigestTest, FifoIsRefusedWithoutBlocking) {
  const std::string fifo = At("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  std::string text = kUntouched;
  auto digesting = std::async(std::launch::async, [&] { return FileDigest(fifo, text); });
  if (digesting.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "FileDigest blocked on a FIFO";
    // Let the blocked reader go, so the test ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_FALSE(digesting.get());
  EXPECT_EQ(text, kUntouched);
}

// Runs `check` as the user "nobody" in a child process when this process is
// the superuser, whom permissions do not bind; otherwise runs it here.
// True when the check held (and, in a child, privileges could be dropped).
bool AsOrdinaryUser(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                         ::setresuid(kNobody, kNobody, kNobody) == 0;
    ::_exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileDigestTest, UnreadableFileLeavesTextUntouched) {
  const std::string locked = Write("locked", "abc");
  const std::string readable = Write("readable", "abc");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
  // Anyone may pass through the folder: only the file's own mode refuses.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  EXPECT_TRUE(AsOrdinaryUser([&] {
    std::string text = kUntouched;
    std::string readableText;
    return !FileDigest(locked, text) && text == kUntouched && FileDigest(readable, readableText) &&
           readableText == "900150983cd24fb0d6963f7d28e17f72";
  }));
}

// Reading this process's memory at offset 0 fails at once (nothing is mapped
// there): the file opened, so the result is the digest of no bytes.
// The first page of a process is never mapped: reading its memory from the
// start fails at once. The part read (nothing) is no digest of the file.
TEST_F(FileDigestTest, ReadErrorMeansNoDigest) {
  std::string text = kUntouched;
  EXPECT_FALSE(FileDigest("/proc/self/mem", text));
  EXPECT_EQ(text, kUntouched);
}

// More than 2^32 bytes: the bit count's low word wraps eight times and the
// high word takes the carries.
TEST_F(FileDigestTest, FileOverFourGibibytesAgreesWithMd5sum) {
  const std::string path = At("sparse");
  const off_t size = (off_t{1} << 32) + 7;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  // A few bytes of data among the holes, the last of them at the very end.
  ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
  ASSERT_EQ(::pwrite(fd, "middle", 6, off_t{1} << 31), 6);
  ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
  ::close(fd);

  std::string text;
  ASSERT_TRUE(FileDigest(path, text));
  EXPECT_EQ(text, Md5sumOf(path));
  fs::remove(path);
}

}  // namespace
}  // namespace provendex
