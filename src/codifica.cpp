#include "codifica.hpp"

#include <algorithm>
#include <cassert>

#include "classi_byte.hpp"

namespace {

// The length of the delimiter sequence that starts at `p`, 0 when none does.
// C2 and E2 are lead bytes, never continuation bytes, so the three
// sequences cannot overlap one another.
std::size_t sequenza_a(std::string_view testo, std::size_t p) {
  const auto byte = [&](std::size_t i) { return i < testo.size() ? static_cast<unsigned char>(testo[i]) : 0u; };
  if (byte(p) == 0xC2 && (byte(p + 1) == 0xAB || byte(p + 1) == 0xBB)) return 2;
  if (byte(p) == 0xE2 && byte(p + 1) == 0x80 && byte(p + 2) == 0x99) return 3;
  return 0;
}

}  // namespace

void segna_delimitatori_utf8(std::string_view testo, std::size_t da, std::size_t a, unsigned char* segni) {
  assert(da <= a && a <= testo.size());
  const auto* const byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (std::size_t i = da; i < a; ++i) segni[i - da] = kTabella.delimitatore_ascii[byte[i]] ? 1 : 0;
  // A sequence that starts up to two bytes before `da` may end inside.
  for (std::size_t i = da >= 2 ? da - 2 : 0; i < a; ++i) {
    const unsigned c = byte[i];
    if (c != 0xC2 && c != 0xE2) continue;
    const std::size_t n = sequenza_a(testo, i);
    for (std::size_t k = std::max(i, da); k < std::min(i + n, a); ++k) segni[k - da] = 1;
  }
}
