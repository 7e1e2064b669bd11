#include "testo_pagina.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "byte_parola.hpp"
#include "classi_byte.hpp"

#include "istruzioni.hpp"

#if MOTORE_AVX512
#include <immintrin.h>
#endif

namespace {

// Runs of eight bytes as one integer, the first byte lowest (a little-endian
// load): the byte before a byte is the next lower one.
constexpr std::uint64_t kUno = 0x0101010101010101ULL;
constexpr std::uint64_t kBassi = 0x7f * kUno;
constexpr std::uint64_t kAlti = 0x80 * kUno;
constexpr std::uint64_t kBlank = 0x20 * kUno;

// The white space among eight bytes, as the top bit of each white-space
// byte: all of it, and the bytes other than the blank. Exact byte by byte:
// no sum below carries into the next byte.
struct BianchiOtto {
  std::uint64_t tutti;
  std::uint64_t altri;
};

BianchiOtto bianchi_di(std::uint64_t x) {
  const std::uint64_t b = x ^ kBlank;
  const std::uint64_t blank = ~(((b & kBassi) + kBassi) | b | kBassi);
  // Bytes 9 to 13: tab, line feed, vertical tab, form feed, carriage return.
  const std::uint64_t bassi = x & kBassi;
  const std::uint64_t altri = ((127 + 14) * kUno - bassi) & ~x & (bassi + (127 - 8) * kUno) & kAlti;
  return {blank | altri, altri};
}

// The eight bytes with every white-space byte made a blank.
std::uint64_t con_blank(std::uint64_t x, const BianchiOtto& bianchi) {
  return x ^ ((x ^ kBlank) & ((bianchi.altri >> 7) * 0xff));
}

// The white-space bytes that follow white space, to be dropped; `prima` is
// the top bit of the byte before the eight, at bit 7.
std::uint64_t doppi_di(const BianchiOtto& bianchi, std::uint64_t prima) {
  return bianchi.tutti & ((bianchi.tutti << 8) | prima);
}

// Writes the eight bytes `y` at `scritto` but for those whose top bit is set
// in `salta`, and returns the new end. Each run between dropped bytes is
// written as eight bytes from its start, and what lies past its end is
// written over next: a store begins at most seven bytes past where the
// eight bytes would have gone, and ends at most eight bytes past the eight.
char* scrivi_salvo(char* scritto, std::uint64_t y, std::uint64_t salta) {
  unsigned da = 0;
  for (; salta != 0; salta &= salta - 1) {
    const unsigned a = static_cast<unsigned>(std::countr_zero(salta)) >> 3;
    const std::uint64_t pezzo = y >> (8 * da);
    std::memcpy(scritto, &pezzo, 8);
    scritto += a - da;
    da = a + 1;
  }
  if (da < 8) {
    const std::uint64_t pezzo = y >> (8 * da);
    std::memcpy(scritto, &pezzo, 8);
    scritto += 8 - da;
  }
  return scritto;
}

// The page text of `testo` from `inizio` on, sixteen bytes a turn; returns
// its end. Every word but the last is followed by at least one white-space
// byte, so the page text is at most one byte longer than the file. The
// output never runs ahead of the input, and the stores of scrivi_salvo may
// write up to eight bytes past the file's length: room is needed for them.
constexpr std::size_t kMarginePortabile = 8;

char* pagina_portabile(std::string_view testo, char* const inizio) {
  char* scritto = inizio;
  const char* p = testo.data();
  const char* const fine = p + testo.size();
  // Whether the byte before is white space: white space at the start is
  // dropped.
  std::uint64_t spazio_prima = 1;
  if constexpr (std::endian::native == std::endian::little) {
    // Sixteen bytes at a time, with no branch on the bytes: each white-space
    // byte is made a blank, and those that follow white space are dropped.
    // Most runs of sixteen bytes drop none and are written whole.
    for (; fine - p >= 16; p += 16) {
      const std::uint64_t x0 = carica64(p);
      const std::uint64_t x1 = carica64(p + 8);
      const BianchiOtto b0 = bianchi_di(x0);
      const BianchiOtto b1 = bianchi_di(x1);
      const std::uint64_t d0 = doppi_di(b0, spazio_prima << 7);
      const std::uint64_t d1 = doppi_di(b1, b0.tutti >> 56);
      const std::uint64_t y0 = con_blank(x0, b0);
      const std::uint64_t y1 = con_blank(x1, b1);
      spazio_prima = b1.tutti >> 63;
      if ((d0 | d1) == 0) {
        std::memcpy(scritto, &y0, 8);
        std::memcpy(scritto + 8, &y1, 8);
        scritto += 16;
        continue;
      }
      scritto = scrivi_salvo(scritto, y0, d0);
      scritto = scrivi_salvo(scritto, y1, d1);
    }
    if (fine - p >= 8) {
      const std::uint64_t x = carica64(p);
      const BianchiOtto b = bianchi_di(x);
      scritto = scrivi_salvo(scritto, con_blank(x, b), doppi_di(b, spazio_prima << 7));
      spazio_prima = b.tutti >> 63;
      p += 8;
    }
  }
  // The last bytes one at a time, with no branch on them either (a branch
  // at every word's end would be mispredicted).
  for (; p < fine; ++p) {
    const unsigned byte = static_cast<unsigned char>(*p);
    const unsigned s = kTabella.spazio[byte];
    *scritto = static_cast<char>(byte ^ ((byte ^ ' ') & (0u - s)));
    scritto += 1u - (s & static_cast<unsigned>(spazio_prima));
    spazio_prima = s;
  }
  if (spazio_prima == 0) *scritto++ = ' ';
  return scritto;
}

#if MOTORE_AVX512
// The wide code: 64 bytes a turn in one AVX-512 register. Only these
// functions are compiled for AVX-512, and only after the processor was found
// to have it are they called.

// The white space among the 64 bytes of `x`, a bit a byte: the blank and
// bytes 9 to 13 (9 to 13 less 9, unsigned, are at most 4; bytes from 0x80
// on stay above).
MOTORE_CON_AVX512 inline std::uint64_t bianchi_larghi(__m512i x) {
  return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' ')) |
         _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(9)), _mm512_set1_epi8(4));
}

// Writes at `scritto` the bytes of `x` that `tenuti` keeps, each white-space
// byte made a blank, and returns the new end. They are compressed into a
// register and stored as 64 bytes at once (a compress to memory is slow on
// some processors): the store reaches 64 bytes past `scritto`.
MOTORE_CON_AVX512 inline char* scrivi_tenuti(char* scritto, __m512i x, std::uint64_t bianchi, std::uint64_t tenuti) {
  const __m512i y = _mm512_mask_blend_epi8(bianchi, x, _mm512_set1_epi8(' '));
  _mm512_storeu_si512(scritto, _mm512_maskz_compress_epi8(tenuti, y));
  return scritto + std::popcount(tenuti);
}

// The page text of `testo` from `inizio` on, as pagina_portabile, 64 bytes
// a turn; the last turn loads only the bytes that are left (a masked load
// reads nothing past them). The output never runs ahead of the input, so
// the stores end at most 64 bytes past the file's length.
constexpr std::size_t kMargineLargo = 64;

MOTORE_CON_AVX512 char* pagina_larga(std::string_view testo, char* const inizio) {
  char* scritto = inizio;
  const char* p = testo.data();
  const char* const fine = p + testo.size();
  // Whether the byte before is white space, at bit 0: white space at the
  // start is dropped. A white-space byte is dropped when the byte before it
  // is white space too.
  std::uint64_t spazio_prima = 1;
  for (; fine - p >= 64; p += 64) {
    const __m512i x = _mm512_loadu_si512(p);
    const std::uint64_t bianchi = bianchi_larghi(x);
    const std::uint64_t doppi = bianchi & ((bianchi << 1) | spazio_prima);
    scritto = scrivi_tenuti(scritto, x, bianchi, ~doppi);
    spazio_prima = bianchi >> 63;
  }
  if (p < fine) {
    const auto resto = static_cast<unsigned>(fine - p);
    const std::uint64_t presenti = (std::uint64_t{1} << resto) - 1;
    // The bytes not loaded are 0, which is not white space.
    const __m512i x = _mm512_maskz_loadu_epi8(presenti, p);
    const std::uint64_t bianchi = bianchi_larghi(x);
    const std::uint64_t doppi = bianchi & ((bianchi << 1) | spazio_prima);
    scritto = scrivi_tenuti(scritto, x, bianchi, presenti & ~doppi);
    spazio_prima = (bianchi >> (resto - 1)) & 1;
  }
  if (spazio_prima == 0) *scritto++ = ' ';
  return scritto;
}
#endif

}  // namespace

void testo_pagina(std::string_view testo, std::string& pagina, Codifica codifica, Istruzioni istruzioni) {
  if (codifica == Codifica::utf8) testo = senza_bom(testo);
#if MOTORE_AVX512
  if (istruzioni == Istruzioni::avx512) {
    pagina.resize(testo.size() + kMargineLargo);
    pagina.resize(static_cast<std::size_t>(pagina_larga(testo, pagina.data()) - pagina.data()));
    return;
  }
#endif
  (void)istruzioni;
  pagina.resize(testo.size() + kMarginePortabile);
  pagina.resize(static_cast<std::size_t>(pagina_portabile(testo, pagina.data()) - pagina.data()));
}
