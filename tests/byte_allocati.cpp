// The global operator new and delete, every form, over the C library's
// allocator, counting the bytes held. In a source of its own, so that no
// caller is compiled together with them.
#include "byte_allocati.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialized, so allocations made by other static initializers are counted too; atomic
// because several threads may allocate at once.
std::atomic<std::int64_t> byte_tenuti{0};

void* conta(void* p) {
  // Counts what the allocator really set aside, which may exceed the request. scarta asks the same
  // question of the same block, so each block takes off what it added.
  if (p != nullptr) byte_tenuti += static_cast<std::int64_t>(malloc_usable_size(p));
  return p;
}

void* o_eccezione(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// posix_memalign wants at least pointer alignment: with 8-byte pointers, a request for 4 is raised
// to 8. On failure the result is null and nothing is counted.
void* allineati(std::size_t byte, std::align_val_t allineamento) {
  void* p = nullptr;
  const std::size_t a = std::max(static_cast<std::size_t>(allineamento), sizeof(void*));
  return posix_memalign(&p, a, byte == 0 ? 1 : byte) == 0 ? conta(p) : nullptr;
}

void scarta(void* p) noexcept {
  if (p == nullptr) return;
  // The size must be read before free, while the block is still valid.
  byte_tenuti -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

// malloc(0) may return null, which o_eccezione would take for exhausted memory, so zero bytes
// become one.
void* operator new(std::size_t byte) { return o_eccezione(conta(std::malloc(byte == 0 ? 1 : byte))); }
void* operator new[](std::size_t byte) { return o_eccezione(conta(std::malloc(byte == 0 ? 1 : byte))); }
// The nothrow forms skip o_eccezione: a null result passes through conta uncounted and reaches the
// caller.
void* operator new(std::size_t byte, const std::nothrow_t&) noexcept { return conta(std::malloc(byte == 0 ? 1 : byte)); }
void* operator new[](std::size_t byte, const std::nothrow_t&) noexcept {
  return conta(std::malloc(byte == 0 ? 1 : byte));
}
void* operator new(std::size_t byte, std::align_val_t a) { return o_eccezione(allineati(byte, a)); }
void* operator new[](std::size_t byte, std::align_val_t a) { return o_eccezione(allineati(byte, a)); }
void* operator new(std::size_t byte, std::align_val_t a, const std::nothrow_t&) noexcept { return allineati(byte, a); }
void* operator new[](std::size_t byte, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allineati(byte, a);
}
// Every delete form can share scarta, because free releases blocks from both malloc and
// posix_memalign; the size and alignment arguments aren't needed.
void operator delete(void* p) noexcept { scarta(p); }
void operator delete[](void* p) noexcept { scarta(p); }
void operator delete(void* p, std::size_t) noexcept { scarta(p); }
void operator delete[](void* p, std::size_t) noexcept { scarta(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { scarta(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { scarta(p); }
void operator delete(void* p, std::align_val_t) noexcept { scarta(p); }
void operator delete[](void* p, std::align_val_t) noexcept { scarta(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { scarta(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { scarta(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { scarta(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { scarta(p); }

// Memory taken straight from malloc, without operator new, is not included.
std::int64_t byte_allocati() { return byte_tenuti; }
