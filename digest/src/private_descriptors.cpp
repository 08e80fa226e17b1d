#include "provendex/internal/private_descriptors.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace provendex {

bool TakePrivateDescriptorTable() {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_UNSHARE)
  // Closing every descriptor of an unshared copy makes the kernel copy none
  // of them: the thread never holds, even for an instant, a file the program
  // opened. unshare(CLONE_FILES) followed by closing the copies would
  // instead hold them for a moment, and the closing itself would release the
  // program's record locks on those files.
  return ::syscall(SYS_close_range, 0u, UINT_MAX, CLOSE_RANGE_UNSHARE) == 0;
#else
  return false;
#endif
}

}  // namespace provendex
