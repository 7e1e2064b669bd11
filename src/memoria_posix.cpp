// Memory regions on POSIX: anonymous mappings, offered to the kernel for
// transparent huge pages where it has them. On a machine that backs them
// with 2 MiB pages, a fault fills 512 times as much memory as with 4 KiB
// pages, and faults are most of the cost of filling the index's memory.
#include <sys/mman.h>

#include <new>

#include "memoria.hpp"

void* allocate_region(std::size_t bytes) {
  void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: without it the region works the same, in small pages.
  madvise(region, bytes, MADV_HUGEPAGE);
#endif
  return region;
}

void free_region(void* region, std::size_t bytes) { munmap(region, bytes); }
