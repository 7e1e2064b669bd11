#include "taglia.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "byte_parola.hpp"
#include "classi_byte.hpp"
#include "chiave_parola.hpp"

#if MOTORE_AVX512
#include <immintrin.h>
#endif

namespace {

// The key of the token of `n` bytes at `inizio`, in a text that starts at
// `testo`. A short token is read with one 8-byte load that ends where it
// ends, which stays inside the text unless the token ends within its first
// 8 bytes; the bytes before the token are shifted out.
std::uint64_t chiave_token(const char* testo, const char* inizio, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto fine = static_cast<std::size_t>(inizio - testo) + n;
    if (n <= kParolaCorta && fine >= 8) {
      return chiave_da_byte(carica64(inizio + n - 8) >> (8 * (8 - n)), n);
    }
  }
  return chiave_parola(std::string_view(inizio, n));
}

#if MOTORE_AVX512
// The delimiter table as four rows of 64 bytes, for the wide look-up.
struct ClassiDelimitatori {
  alignas(64) std::array<unsigned char, 256> byte{};
  constexpr ClassiDelimitatori() {
    for (std::size_t b = 0; b < 256; ++b) byte[b] = kTabella.delimitatore[b] ? 1 : 0;
  }
};
constexpr ClassiDelimitatori kClassi;

// The token edges of `lunghezza` bytes 64 at a time, as the byte loop of
// TaglioABlocchi::prossimo finds them: an edge wherever a token byte follows
// a delimiter or a delimiter follows a token byte, the byte before the
// first being a token byte when `dentro` is 1. Writes each edge's position
// at limiti[n], limiti[n + 1], ..., and returns the new n; `dentro` becomes
// 1 when the last byte is a token byte. With `Segnati`, `byte` holds a 1 for
// each delimiter (the UTF-8 marks) instead of the text.
template <bool Segnati>
MOTORE_CON_AVX512 std::size_t bordi_avx512(const char* byte, std::size_t lunghezza, std::uint32_t* limiti,
                                           std::size_t n, unsigned& dentro) {
  const __m512i riga0 = _mm512_load_si512(kClassi.byte.data());
  const __m512i riga1 = _mm512_load_si512(kClassi.byte.data() + 64);
  const __m512i riga2 = _mm512_load_si512(kClassi.byte.data() + 128);
  const __m512i riga3 = _mm512_load_si512(kClassi.byte.data() + 192);
  std::uint64_t prima = dentro;
  for (std::size_t i = 0; i < lunghezza; i += 64) {
    const std::size_t resto = lunghezza - i;
    // The bytes past the end are neither read nor edges.
    const std::uint64_t validi = resto >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << resto) - 1;
    const __m512i x = _mm512_maskz_loadu_epi8(validi, byte + i);
    __mmask64 delimitatori;
    if constexpr (Segnati) {
      delimitatori = _mm512_test_epi8_mask(x, x);
    } else {
      // Each byte's class from the row pair its top bit picks.
      const __m512i basse = _mm512_permutex2var_epi8(riga0, x, riga1);
      const __m512i alte = _mm512_permutex2var_epi8(riga2, x, riga3);
      const __m512i classe = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), basse, alte);
      delimitatori = _mm512_test_epi8_mask(classe, classe);
    }
    const std::uint64_t parola = ~static_cast<std::uint64_t>(delimitatori) & validi;
    std::uint64_t bordi = (parola ^ ((parola << 1) | prima)) & validi;
    for (; bordi != 0; bordi &= bordi - 1) {
      limiti[n++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(bordi)));
    }
    prima = resto >= 64 ? parola >> 63 : (parola >> (resto - 1)) & 1;
  }
  dentro = static_cast<unsigned>(prima);
  return n;
}
#endif

}  // namespace

TaglioABlocchi::TaglioABlocchi(std::string_view html, Codifica codifica, Istruzioni istruzioni)
    : testo_(html.data()), codifica_(codifica), istruzioni_(istruzioni) {
  const char* p = html.data();
  const char* const fine = p + html.size();
  // The first token ends at a blank alone, so it keeps any punctuation.
  while (p < fine && *p == ' ') ++p;
  if (p < fine) {
    const char* const inizio = p;
    while (p < fine && *p != ' ') ++p;
    primo_ = std::string_view(inizio, static_cast<std::size_t>(p - inizio));
  }
  resto_ = p;
  fine_ = static_cast<std::size_t>(fine - p);
  finito_ = primo_.data() == nullptr && fine_ == 0;
}

std::size_t TaglioABlocchi::prossimo(Lista& vet, Chiavi& chiavi, std::size_t da) {
  assert(!finito_);
  const std::size_t inizio = posizione_;
  const std::size_t lunghezza = std::min(kBlocco, fine_ - inizio);
  posizione_ += lunghezza;
  const bool ultimo = posizione_ == fine_;
  const char* const p = resto_ + inizio;

  // The block in one pass with no branch on the bytes: a token starts where
  // a delimiter is followed by another byte, and ends at the next delimiter.
  // Each byte writes its position as a possible start (kept when it is one)
  // and as a possible end, so only whole tokens are kept. A token still
  // open from the block before holds slot 0, its start being aperto_.
  std::array<std::uint32_t, kBlocco + 2> limiti;
  limiti[0] = 0;
  std::size_t n = dentro_;
  unsigned dentro = dentro_;  // 1 while inside a token
  const auto bordi = [&](const auto& delimitatore) {
    for (std::size_t i = 0; i < lunghezza; ++i) {
      const unsigned d = delimitatore(i);
      // Inside a token n is odd; an edge (start or end) bumps it.
      limiti[n] = static_cast<std::uint32_t>(i);
      const unsigned bordo = dentro ^ (d ^ 1u);
      n += bordo;
      dentro ^= bordo;
    }
  };
  const bool larghe = MOTORE_AVX512 && istruzioni_ == Istruzioni::avx512;
  if (codifica_ == Codifica::utf8) {
    // The block's delimiters first, since UTF-8 spells three of them with
    // more than one byte; the first token ends at a blank, so no sequence
    // straddles the start of what follows it.
    std::array<unsigned char, kBlocco> segni;
    segna_delimitatori_utf8(std::string_view(resto_, fine_), inizio, inizio + lunghezza, segni.data());
#if MOTORE_AVX512
    if (larghe) n = bordi_avx512<true>(reinterpret_cast<const char*>(segni.data()), lunghezza, limiti.data(), n, dentro);
#endif
    if (!larghe) bordi([&](std::size_t i) { return unsigned{segni[i]}; });
  } else {
#if MOTORE_AVX512
    if (larghe) n = bordi_avx512<false>(p, lunghezza, limiti.data(), n, dentro);
#endif
    if (!larghe) bordi([&](std::size_t i) { return unsigned{kTabella.delimitatore[static_cast<unsigned char>(p[i])]}; });
  }
  // The text's end closes a token still open; a block's end only carries
  // it over.
  limiti[n] = static_cast<std::uint32_t>(lunghezza);
  if (ultimo) n += dentro;
  const std::size_t coppie = n / 2;

  const std::size_t prima = primo_.data() != nullptr ? 1 : 0;
  const std::size_t dopo = da + prima + coppie;
  // Grown, never emptied first: only slots past the old size are
  // constructed, and every slot from `da` up to `dopo` is written below.
  if (vet.size() < dopo) vet.resize(dopo);
  if (chiavi.size() < dopo) chiavi.resize(dopo);
  std::string_view* const parole = vet.data() + da;
  std::uint64_t* const chiave_di = chiavi.data() + da;
  if (prima != 0) {
    parole[0] = primo_;
    chiave_di[0] = chiave_parola(primo_);
    primo_ = std::string_view{};
  }
  const auto scrivi = [&](std::size_t t, const char* da_byte, const char* a_byte) {
    const auto lunghezza_token = static_cast<std::size_t>(a_byte - da_byte);
    parole[prima + t] = std::string_view(da_byte, lunghezza_token);
    chiave_di[prima + t] = chiave_token(testo_, da_byte, lunghezza_token);
  };
  std::size_t t = 0;
  if (dentro_ != 0 && coppie > 0) {
    scrivi(0, resto_ + aperto_, p + limiti[1]);
    t = 1;
  }
  for (; t < coppie; ++t) scrivi(t, p + limiti[2 * t], p + limiti[2 * t + 1]);
  // A token open at the block's end: where it starts, unless it is the one
  // carried in and still open.
  if (!ultimo && dentro != 0 && !(dentro_ != 0 && n == 1)) aperto_ = inizio + limiti[n - 1];
  dentro_ = dentro;
  finito_ = ultimo;
  return dopo;
}

std::int64_t taglia_token(std::string_view html, Lista& vet, Chiavi& chiavi, Codifica codifica,
                          Istruzioni istruzioni) {
  TaglioABlocchi taglio(html, codifica, istruzioni);
  std::size_t conteggio = 0;
  while (!taglio.finito()) conteggio = taglio.prossimo(vet, chiavi, conteggio);
  vet.resize(conteggio + 1);
  chiavi.resize(conteggio);
  vet[conteggio] = std::string_view{};
  return static_cast<std::int64_t>(conteggio);
}
