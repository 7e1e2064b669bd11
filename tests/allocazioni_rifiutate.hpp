// The global operator new refused on demand, for the tests of what memory
// that runs out leaves behind: the replacements of allocazioni_rifiutate.cpp,
// in the test program that links them, refuse one request while a
// RifiutaAllocazione lives, and take every other from the C library's
// allocator.
#pragma once

#include <cstdint>

class RifiutaAllocazione {
 public:
  // The `n`-th request from now (n >= 1) is refused: a std::bad_alloc, or
  // a null pointer from the forms that throw nothing.
  explicit RifiutaAllocazione(std::int64_t n);
  // A request not yet reached is no longer refused.
  ~RifiutaAllocazione();

  RifiutaAllocazione(const RifiutaAllocazione&) = delete;
  RifiutaAllocazione& operator=(const RifiutaAllocazione&) = delete;
};
