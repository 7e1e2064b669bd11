#include "filtri.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "classi_byte.hpp"
#include "spazio_riusato.hpp"
#include "taglia.hpp"

namespace {

#ifndef NDEBUG
// The precondition of both filters.
bool lista_valida(const Lista& argv, std::int64_t num, const Chiavi& chiavi) {
  const auto n = static_cast<std::size_t>(num);
  return num >= 0 && n <= argv.size() && n <= chiavi.size();
}
#endif

// Writes a null view into the slots from `da` up to, not including, `a`.
void annulla(Lista& argv, std::size_t da, std::size_t a) {
  std::fill(argv.begin() + static_cast<std::ptrdiff_t>(da), argv.begin() + static_cast<std::ptrdiff_t>(a),
            std::string_view{});
}

// Keeps, in order, the entries of the slots from `da` up to `a`, and their
// keys, for which `tieni(word, key)` is true, moved down to start at `da`;
// returns the slot after the last one kept. Slots from there up to `a` keep
// what they held.
template <typename Predicato>
std::size_t compatta(Lista& argv, Chiavi& chiavi, std::size_t da, std::size_t a, Predicato&& tieni) {
  std::string_view* const parole = argv.data();
  std::uint64_t* const chiave_di = chiavi.data();
  std::size_t rimasti = da;
  // Every entry is written at the end of what is kept, and counted only
  // when kept: no branch on the outcome, which is as good as random.
  for (std::size_t i = da; i < a; ++i) {
    const std::string_view parola = parole[i];
    const std::uint64_t chiave = chiave_di[i];
    parole[rimasti] = parola;
    chiave_di[rimasti] = chiave;
    rimasti += tieni(parola, chiave) ? 1u : 0u;
  }
  return rimasti;
}

// The stop-word filter over the slots from `da` up to `a`, as compatta.
std::size_t togli_parole_vuote(Lista& argv, Chiavi& chiavi, std::size_t da, std::size_t a, const InsiemeParole& stop) {
  if (stop.size() == 0) return a;
  return compatta(argv, chiavi, da, a,
                  [&](std::string_view parola, std::uint64_t chiave) { return !stop.contiene(parola, chiave); });
}

// The duplicate filter over the slots from `da` up to `a`, as compatta: an
// entry is kept when `visti`, the words met so far, did not hold it yet, and
// is added to it.
std::size_t togli_ripetute(Lista& argv, Chiavi& chiavi, std::size_t da, std::size_t a, InsiemeParole& visti) {
  InsiemeParole::Inserimenti inserisci(visti, a - da);
  return compatta(argv, chiavi, da, a,
                  [&](std::string_view parola, std::uint64_t chiave) { return inserisci(parola, chiave); });
}

}  // namespace

std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop, Chiavi& chiavi) {
  assert(lista_valida(argv, num, chiavi));
  const auto n = static_cast<std::size_t>(num);
  const std::size_t rimasti = togli_parole_vuote(argv, chiavi, 0, n, stop);
  annulla(argv, rimasti, n);
  return static_cast<std::int64_t>(rimasti);
}

std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti, Chiavi& chiavi) {
  assert(lista_valida(argv, num, chiavi));
  const auto n = static_cast<std::size_t>(num);
  visti.svuota();
  const std::size_t rimasti = togli_ripetute(argv, chiavi, 0, n, visti);
  visti.svuota();
  annulla(argv, rimasti, n);
  return static_cast<std::int64_t>(rimasti);
}

std::int64_t Tagliatore::estrai(std::string_view html, const InsiemeParole& stop, Lista& vet, Chiavi& chiavi,
                                Codifica codifica) {
  // The set of words seen starts from the stop words, sown again only when
  // they are not the ones sown last: a stop word is then a word already
  // seen, and one lookup a token drops both. A page that failed part way
  // may have left words here.
  if (stop.versione() != vuote_seminate_) {
    vuote_seminate_ = 0;
    visti_.semina(stop);
    vuote_seminate_ = stop.versione();
  }
  visti_.svuota();
  TaglioABlocchi taglio(html, codifica);
  std::size_t tenuti = 0;
  // Each block's tokens are written after the words kept so far and
  // filtered there, so the lists hold the page's kept words and one
  // block's tokens at most.
  while (!taglio.finito()) {
    const std::size_t tagliati = taglio.prossimo(vet, chiavi, tenuti);
    tenuti = togli_ripetute(vet, chiavi, tenuti, tagliati, visti_);
  }
  visti_.svuota();
  vet.resize(tenuti + 1);
  chiavi.resize(tenuti);
  vet[tenuti] = std::string_view{};
  // A table grown by a page of very many different words goes back.
  if (visti_.celle() > 4 * (kVociTenute + 2 * visti_.seme())) {
    visti_ = InsiemeParole();
    vuote_seminate_ = 0;
  }
  return static_cast<std::int64_t>(tenuti);
}
