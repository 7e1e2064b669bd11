// Storage reused from page to page: a buffer grown by one very large page is
// given back rather than kept for pages that need a fraction of it, so that
// one such page does not hold memory for the rest of the run.
#pragma once

#include <cstddef>

// What a buffer may keep: text up to 1 MiB, lists up to 65,536 entries.
inline constexpr std::size_t kTestoTenuto = std::size_t{1} << 20;
inline constexpr std::size_t kVociTenute = std::size_t{1} << 16;

// Gives back the storage of `contenitore` (a vector or a string, whose
// content is no longer needed) when it holds room for more than `tenuto`.
template <typename Contenitore>
void cedi_se_oltre(Contenitore& contenitore, std::size_t tenuto) {
  if (contenitore.capacity() > tenuto) Contenitore().swap(contenitore);
}
