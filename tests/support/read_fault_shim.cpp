// A library preloaded into a program under test (LD_PRELOAD) that makes the
// Nth read of one named file fail with EIO, as a failing disk does part-way
// through a file. Set by the environment:
//   PROVENDEX_FAULT_PATH  the file's path as the program opens it
//   PROVENDEX_FAULT_READ  which read of it fails, counted from 1 (default 1);
//                         every later read of it fails too
// A file is opened and read on one thread (the digest engine's workers each
// read their own files), so the descriptor is tracked per thread: workers
// with descriptor tables of their own reuse the same numbers.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

thread_local int faultyDescriptor = -1;
thread_local long readsOfIt = 0;

bool IsFaultyPath(const char* path) {
  const char* wanted = std::getenv("PROVENDEX_FAULT_PATH");
  return wanted != nullptr && path != nullptr && std::strcmp(path, wanted) == 0;
}

long FailingRead() {
  const char* text = std::getenv("PROVENDEX_FAULT_READ");
  return text != nullptr ? std::atol(text) : 1;
}

int Opened(const char* path, int fd) {
  if (fd >= 0 && IsFaultyPath(path)) {
    faultyDescriptor = fd;
    readsOfIt = 0;
  }
  return fd;
}

bool ReadFails(int fd) {
  if (fd < 0 || fd != faultyDescriptor) return false;
  return ++readsOfIt >= FailingRead();
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  static const auto real = Next<int (*)(const char*, int, ...)>("open");
  return Opened(path, real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  static const auto real = Next<int (*)(const char*, int, ...)>("open64");
  return Opened(path, real(path, flags, mode));
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  return Opened(path, real(folder, path, flags, mode));
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (ReadFails(fd)) {
    errno = EIO;
    return -1;
  }
  static const auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, buffer, count);
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t /*size*/) { return read(fd, buffer, count); }

int close(int fd) {
  if (fd == faultyDescriptor) faultyDescriptor = -1;
  static const auto real = Next<int (*)(int)>("close");
  return real(fd);
}

}  // extern "C"
