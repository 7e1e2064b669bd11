#include "taglia.hpp"

#include <bit>
#include <cassert>

#include "arresto.hpp"
#include "byte_parola.hpp"
#include "classi_byte.hpp"
#include "file_parole.hpp"
#include "insieme_parole.hpp"
#include "spazio_riusato.hpp"

namespace {

// The key of the token of `n` bytes at `inizio`, in a text that starts at
// `testo`. A short token is read with one 8-byte load that ends where it
// ends, which stays inside the text unless the token ends within its first
// 8 bytes; the bytes before the token are shifted out.
std::uint64_t chiave_token(const char* testo, const char* inizio, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto fine = static_cast<std::size_t>(inizio - testo) + n;
    if (n <= InsiemeParole::kCorta && fine >= 8) {
      return InsiemeParole::chiave_corta(carica64(inizio + n - 8) >> (8 * (8 - n)), n);
    }
  }
  return InsiemeParole::chiave(std::string_view(inizio, n));
}

}  // namespace

Chiavi chiavi_di(const Lista& vet, std::int64_t num) {
  assert(num >= 0 && static_cast<std::size_t>(num) <= vet.size());
  Chiavi chiavi(static_cast<std::size_t>(num));
  for (std::size_t i = 0; i < chiavi.size(); ++i) chiavi[i] = InsiemeParole::chiave(vet[i]);
  return chiavi;
}

std::int64_t taglia_token(std::string_view html, Lista& vet, Chiavi& chiavi) {
  const char* p = html.data();
  const char* const fine = p + html.size();

  // The first token ends at a blank alone, so it keeps any punctuation.
  while (p < fine && *p == ' ') ++p;
  std::string_view primo;
  const bool c_e_primo = p < fine;
  if (c_e_primo) {
    const char* const inizio = p;
    while (p < fine && *p != ' ') ++p;
    primo = std::string_view(inizio, static_cast<std::size_t>(p - inizio));
  }
  // The rest in one pass with no branch on the bytes: a token starts where
  // a delimiter is followed by another byte, and ends at the next delimiter.
  // Each byte writes its position as a possible start (kept when it is one)
  // and as a possible end, so only whole tokens are kept.
  const std::size_t resto = static_cast<std::size_t>(fine - p);
  // Scratch space for the token edges, kept from page to page unless a
  // very large page grew it.
  thread_local std::vector<std::size_t> spazio_limiti;
  spazio_limiti.resize(resto + 2);
  std::size_t* const limiti = spazio_limiti.data();
  std::size_t n = 0;
  unsigned dentro = 0;  // 1 while inside a token
  for (std::size_t i = 0; i < resto; ++i) {
    const unsigned d = kTabella.delimitatore[static_cast<unsigned char>(p[i])];
    // Inside a token n is odd; an edge (start or end) bumps it.
    limiti[n] = i;
    const unsigned bordo = dentro ^ (d ^ 1u);
    n += bordo;
    dentro ^= bordo;
  }
  limiti[n] = resto;
  n += dentro;
  const std::size_t prima = c_e_primo ? 1 : 0;
  const std::size_t conteggio = prima + n / 2;
  // Resized, not emptied first: only slots past the old size are
  // constructed, and every slot up to the count is written below.
  vet.resize(conteggio + 1);
  chiavi.resize(conteggio);
  if (c_e_primo) {
    vet[0] = primo;
    chiavi[0] = InsiemeParole::chiave(primo);
  }
  for (std::size_t t = 0; t < n / 2; ++t) {
    const char* const inizio = p + limiti[2 * t];
    const std::size_t lunghezza = limiti[2 * t + 1] - limiti[2 * t];
    vet[prima + t] = std::string_view(inizio, lunghezza);
    chiavi[prima + t] = chiave_token(html.data(), inizio, lunghezza);
  }
  vet[conteggio] = std::string_view{};
  libera_se_grande(spazio_limiti, kVociTenute);
  return static_cast<std::int64_t>(conteggio);
}

std::int64_t parser(Lista& vet, Chiavi& chiavi, std::string& html) {
  testostringa(kSito, html);
  return taglia_token(html, vet, chiavi);
}
