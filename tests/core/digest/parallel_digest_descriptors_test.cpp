// The digest workers' own descriptor tables change nothing the program can
// see: its descriptors stay open and are released when it closes them (the
// workers keep only the standard streams, for their reports), its
// record locks hold while workers read the locked files, no file a worker
// opened stays open, and a system that refuses the private table leaves the
// workers on the shared one, digesting as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "provendex/file_digest.h"
#include "provendex/internal/private_descriptors.h"
#include "provendex/parallel_digest.h"
#include "temporary_folder_test.h"

namespace provendex {
namespace {

namespace fs = std::filesystem;

class ParallelDigestDescriptorsTest : public testing::TemporaryFolderTest {
 protected:
  // Files of a few KiB, each with other bytes.
  std::vector<std::string> SmallFiles(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(Write("small/" + std::to_string(i), std::string(100 + 37 * i, 'a' + i % 26)));
    return paths;
  }

  static std::vector<std::string> ExpectedDigests(const std::vector<std::string>& paths) {
    std::vector<std::string> expected(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(FileDigest(paths[i], expected[i])) << paths[i];
    return expected;
  }

  // Digests `paths` and checks every result against `expected`.
  static void DigestAndCompare(ParallelDigest& engine, const std::vector<std::string>& paths,
                               const std::vector<std::string>& expected) {
    engine.Push(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const FileDigestResult result = engine.TakeFront();
      ASSERT_TRUE(result.opened) << paths[i];
      EXPECT_EQ(result.Text(), expected[i]) << paths[i];
    }
  }
  static void DigestAndCompare(ParallelDigest& engine, const std::vector<std::string>& paths) {
    DigestAndCompare(engine, paths, ExpectedDigests(paths));
  }

  // Every descriptor of every thread of this process that names a file below
  // the test's folder. A worker's private table shows under its own task.
  std::vector<std::string> OpenFilesBelowRoot() const {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ignored)) {
      for (const auto& fd : fs::directory_iterator(task.path() / "fd", ignored)) {
        const fs::path target = fs::read_symlink(fd.path(), ignored);
        if (target.string().starts_with(root_)) found.push_back(fd.path().string() + " -> " + target.string());
      }
    }
    return found;
  }
};

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

#define SKIP_WITHOUT_PRIVATE_TABLES()                                                       \
  if (!kPrivateDescriptorTables)                                                            \
  GTEST_SKIP() << "this build (ThreadSanitizer) leaves the workers on the shared table"

TEST_F(ParallelDigestDescriptorsTest, ThreadWithItsOwnTableSeesNoneOfTheProgramsAndLeavesThemOpen) {
  SKIP_WITHOUT_PRIVATE_TABLES();
  const std::string programs = Write("program's", "held by the program");
  const std::string threads = Write("thread's", "opened by the thread");
  const int programFd = ::open(programs.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(programFd, 0);

  bool taken = false, programFdSeen = true, errorOutputSeen = false;
  int threadFd = -1;
  std::thread([&] {
    taken = TakePrivateDescriptorTable();
    programFdSeen = IsOpen(programFd);
    errorOutputSeen = IsOpen(STDERR_FILENO);
    threadFd = ::open(threads.c_str(), O_RDONLY | O_CLOEXEC);
  }).join();

  ASSERT_TRUE(taken);
  EXPECT_FALSE(programFdSeen);
  // Reports written on the thread's way down still reach the error output,
  // and its files never take the number of a standard stream.
  EXPECT_TRUE(errorOutputSeen);
  EXPECT_GT(threadFd, STDERR_FILENO);
  // The program's descriptor is untouched; the thread's file was never in
  // the program's table (its number may name another file there).
  EXPECT_TRUE(IsOpen(programFd));
  EXPECT_EQ(OpenFilesBelowRoot(), std::vector<std::string>{"/proc/self/task/" + std::to_string(::getpid()) +
                                                           "/fd/" + std::to_string(programFd) + " -> " + programs});
  ::close(programFd);
}

TEST_F(ParallelDigestDescriptorsTest, DescriptorTheProgramClosesIsReleasedWhileWorkersRun) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);
  ParallelDigest engine({2, 4096, std::uint64_t{256} << 20, 4096});
  // A result means a worker has run and set up its table, after the pipe
  // was made.
  DigestAndCompare(engine, SmallFiles(8));

  ::close(pipeEnds[1]);
  // With no writer left anywhere, the reader meets the end at once; a copy
  // of the write end held by a worker would give EAGAIN instead.
  char byte;
  EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 0) << "errno " << errno;
  ::close(pipeEnds[0]);
}

TEST_F(ParallelDigestDescriptorsTest, RecordLockOfTheProgramHoldsWhileWorkersReadTheFile) {
  SKIP_WITHOUT_PRIVATE_TABLES();
  const std::vector<std::string> paths = SmallFiles(40);
  // Before the lock is taken: this thread closing a descriptor of the file
  // would release it.
  const std::vector<std::string> expected = ExpectedDigests(paths);
  ParallelDigest engine;
  const std::string locked = paths[17];
  const int fd = ::open(locked.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

  DigestAndCompare(engine, paths, expected);

  // Another process asks who holds the file: still this one. (Closing a
  // descriptor of a file in the table that took the lock releases it.)
  const pid_t self = ::getpid();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int probe = ::open(locked.c_str(), O_RDWR);
    struct flock asked {};
    asked.l_type = F_WRLCK;
    asked.l_whence = SEEK_SET;
    if (probe < 0 || ::fcntl(probe, F_GETLK, &asked) != 0) ::_exit(3);
    ::_exit(asked.l_type == F_WRLCK && asked.l_pid == self ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the lock was released; 3: the probe failed";
  ::close(fd);
}

TEST_F(ParallelDigestDescriptorsTest, NoFileStaysOpenAfterResultsOrAbandonedReads) {
  // One worker, so that the result of the last file comes after the worker
  // has passed every lane it abandoned; tiny reads, so that the large files
  // are still being read when they are abandoned.
  ParallelDigest engine({1, 4096, std::uint64_t{256} << 20, 128});
  DigestAndCompare(engine, SmallFiles(50));
  EXPECT_EQ(OpenFilesBelowRoot(), std::vector<std::string>{});

  std::vector<std::string> large;
  for (int i = 0; i < 8; ++i) large.push_back(Write("large/" + std::to_string(i), std::string(1 << 20, 'x')));
  engine.Push(large);
  engine.Clear();
  DigestAndCompare(engine, {Write("after", "after the clear")});
  EXPECT_EQ(OpenFilesBelowRoot(), std::vector<std::string>{});
}

// Makes every later close_range call of this process fail with EPERM, as a
// sandbox may.
bool RefuseCloseRange() {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST_F(ParallelDigestDescriptorsTest, RefusedPrivateTableLeavesWorkersOnTheSharedOne) {
  SKIP_WITHOUT_PRIVATE_TABLES();
  const std::vector<std::string> paths = SmallFiles(60);
  EXPECT_EXIT(
      {
        if (!RefuseCloseRange()) ::_exit(3);
        bool taken = true;
        std::thread([&taken] { taken = TakePrivateDescriptorTable(); }).join();
        if (taken) ::_exit(4);
        ParallelDigest engine;
        engine.Push(paths);
        for (const std::string& path : paths) {
          const FileDigestResult result = engine.TakeFront();
          std::string expected;
          if (!result.opened || !FileDigest(path, expected) || result.Text() != expected) ::_exit(1);
        }
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "")
      << "3: no filter could be set; 4: the filter did not refuse; 1: a digest was wrong";
}

}  // namespace
}  // namespace provendex
