// Memory regions on POSIX: anonymous mappings in small pages. Transparent
// huge pages are refused for them: on a machine that hands freed memory
// back to its host, a fresh 2 MiB page cost the filer far more than the
// 512 small pages it replaces, above all in a run started after a pause
// (bench/README.md).
#include <sys/mman.h>

#include <new>

#include "memoria.hpp"

void* allocate_region(std::size_t bytes) {
  void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_NOHUGEPAGE
  // Only advice: a kernel without it never gives these regions huge pages
  // unless its setting says always.
  madvise(region, bytes, MADV_NOHUGEPAGE);
#endif
  return region;
}

void free_region(void* region, std::size_t bytes) { munmap(region, bytes); }
