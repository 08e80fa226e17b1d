#include "provendex/internal/private_descriptors.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace provendex {

bool TakePrivateDescriptorTable() {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_UNSHARE) && !defined(PROVENDEX_THREAD_SANITIZER)
  // Standard input, output and error stay: a report the thread writes on its
  // way down (a sanitizer's, an uncaught exception's) reaches the program's
  // error output, and a file the thread opens never takes one of their
  // numbers.
  constexpr unsigned kFirstUnshared = 3;
  // Closing every other descriptor of an unshared copy makes the kernel copy
  // none of them: the thread never holds, even for an instant, a file the
  // program opened. unshare(CLONE_FILES) followed by closing the copies would
  // hold them for a moment, and the closing itself would release the
  // program's record locks on those files.
  return ::syscall(SYS_close_range, kFirstUnshared, UINT_MAX, CLOSE_RANGE_UNSHARE) == 0;
#else
  return false;
#endif
}

}  // namespace provendex
