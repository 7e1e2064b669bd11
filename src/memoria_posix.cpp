// Memory regions on POSIX: anonymous mappings, offered to the kernel for
// transparent huge pages where it has them. On a machine that backs them
// with 2 MiB pages, a fault fills 512 times as much memory as with 4 KiB
// pages, and faults are most of the cost of filling the index's memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

bool prepare_region(void* start, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // From the start of its page, which madvise needs. Linux 5.14 and later;
  // an older kernel refuses it with EINVAL.
  static const std::uintptr_t pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t inizio = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t allineato = inizio - inizio % pagina;
  return madvise(reinterpret_cast<void*>(allineato), bytes + (inizio - allineato), MADV_POPULATE_WRITE) == 0;
#else
  (void)start;
  (void)bytes;
  return false;
#endif
}

void free_region(void* region, std::size_t bytes) { munmap(region, bytes); }
