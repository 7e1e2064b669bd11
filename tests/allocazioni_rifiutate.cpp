// The global operator new and delete, every form without an alignment, over
// the C library's allocator, one request refused on demand. The aligned
// forms are left to the runtime, which pairs them with each other. In a
// source of its own, so that no caller is compiled together with them.
#include "allocazioni_rifiutate.hpp"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <new>

namespace {

// Requests left before the refused one, counting it; 0: none is refused.
std::atomic<std::int64_t> al_rifiuto{0};

bool rifiutata() {
  std::int64_t n = al_rifiuto.load();
  while (n > 0) {
    if (al_rifiuto.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

void* prendi(std::size_t byte) noexcept { return rifiutata() ? nullptr : std::malloc(byte == 0 ? 1 : byte); }

void* o_eccezione(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

RifiutaAllocazione::RifiutaAllocazione(std::int64_t n) {
  assert(n >= 1);
  al_rifiuto = n;
}

RifiutaAllocazione::~RifiutaAllocazione() { al_rifiuto = 0; }

void* operator new(std::size_t byte) { return o_eccezione(prendi(byte)); }
void* operator new[](std::size_t byte) { return o_eccezione(prendi(byte)); }
void* operator new(std::size_t byte, const std::nothrow_t&) noexcept { return prendi(byte); }
void* operator new[](std::size_t byte, const std::nothrow_t&) noexcept { return prendi(byte); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
