// Memory that file data is read into. Internal to the digest engine.
//
// The system copies a read out of the page cache several times slower when
// the destination sits at another offset within a cache line than the file
// data does: on the development machine (AMD Zen 3, the kernel's copy by
// `rep movsb`) 1.8 GB/s against 7-11 GB/s, whatever the size of the read.
// A buffer of this size from plain new[] starts 16 bytes past a page, which
// made the copy cost more than all the hashing; these start on a page.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace provendex {

inline constexpr std::size_t kPageSize = 4096;

struct PageAlignedDelete {
  void operator()(unsigned char* bytes) const { ::operator delete[](bytes, std::align_val_t{kPageSize}); }
};
using PageAlignedBuffer = std::unique_ptr<unsigned char[], PageAlignedDelete>;

inline PageAlignedBuffer NewPageAlignedBuffer(std::size_t size) {
  return PageAlignedBuffer(static_cast<unsigned char*>(::operator new[](size, std::align_val_t{kPageSize})));
}

// `size` rounded up to a whole number of pages.
constexpr std::size_t WholePages(std::size_t size) { return (size + kPageSize - 1) / kPageSize * kPageSize; }

}  // namespace provendex
