// Memory regions on Windows: reserved and committed with VirtualAlloc,
// whose pages are zero-filled on first touch.
#include <windows.h>

#include <new>

#include "memoria.hpp"

void* allocate_region(std::size_t bytes) {
  void* region = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (region == nullptr) throw std::bad_alloc();
  return region;
}

void free_region(void* region, std::size_t) { VirtualFree(region, 0, MEM_RELEASE); }
