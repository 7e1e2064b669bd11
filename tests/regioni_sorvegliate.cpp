// The index's regions, in place of the platform's, for the tests that link
// this file: each region ends where a page that may not be touched begins,
// so a store past a region's end faults at once. AddressSanitizer sees no
// bounds in memory the program maps for itself. Linked ahead of the
// platform library, whose own definitions are then never pulled in.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>

#include "memoria.hpp"

namespace {

std::size_t pagina() {
  static const auto byte = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return byte;
}

// The region's pages, its bytes rounded up.
std::size_t pagine(std::size_t bytes) { return (bytes + pagina() - 1) / pagina() * pagina(); }

// Where the region starts in its pages: so that it ends at the guard, to the
// byte. Its start is then only as aligned as its size makes it, all that the
// index asks (its arena aligns what it hands out; node segments are whole
// pages): a store even one byte past the end faults.
std::size_t scarto(std::size_t bytes) { return pagine(bytes) - bytes; }

}  // namespace

void* allocate_region(std::size_t bytes) {
  const std::size_t tenute = pagine(bytes);
  void* mappa = mmap(nullptr, tenute + pagina(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mappa == MAP_FAILED) throw std::bad_alloc();
  char* const inizio = static_cast<char*>(mappa);
  if (mprotect(inizio + tenute, pagina(), PROT_NONE) != 0) {
    munmap(mappa, tenute + pagina());
    throw std::bad_alloc();
  }
  return inizio + scarto(bytes);
}

void free_region(void* region, std::size_t bytes) {
  munmap(static_cast<char*>(region) - scarto(bytes), pagine(bytes) + pagina());
}
