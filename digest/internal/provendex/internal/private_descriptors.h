// A worker thread's own table of file descriptors. Internal to the digest
// engine and its tests.
//
// Threads of one process share one descriptor table, and every open, read and
// close of a worker then pays for the sharing: the kernel locks the table and
// counts references to the open file on every call. A worker that opens and
// closes thousands of small files takes a table of its own instead, with no
// descriptor of the program but its standard input, output and error, so a
// file the program closes is closed at once whatever the workers do; its own
// files are closed by the worker (and with the thread at the latest).
// Record locks (fcntl) belong to the table that took them, so the worker
// closing its descriptor of a file no longer releases a lock the program
// holds on that file.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define PROVENDEX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PROVENDEX_THREAD_SANITIZER 1
#endif
#endif

namespace provendex {

// False in a build with ThreadSanitizer, which keeps one record per
// descriptor number for the whole process: a worker's file and a file of the
// program under the same number would look to it like one object that two
// threads touch in no order. Such a build checks the workers on the shared
// table.
#ifdef PROVENDEX_THREAD_SANITIZER
inline constexpr bool kPrivateDescriptorTables = false;
#else
inline constexpr bool kPrivateDescriptorTables = true;
#endif

// Gives the calling thread a descriptor table of its own, holding only the
// standard streams. False without kPrivateDescriptorTables and when the
// system refuses (an old kernel, a sandbox): the thread then keeps the
// shared table, which works as before.
bool TakePrivateDescriptorTable();

}  // namespace provendex
