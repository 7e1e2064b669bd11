#include "filtri.hpp"

#include <algorithm>
#include <cassert>

#include "classi_byte.hpp"
#include "file_parole.hpp"

namespace {

#ifndef NDEBUG
// The precondition of both filters.
bool lista_valida(const Lista& argv, std::int64_t num, const Chiavi& chiavi) {
  const auto n = static_cast<std::size_t>(num);
  return num >= 0 && n <= argv.size() && n <= chiavi.size();
}
#endif

// Writes a null view into the slots from `da` up to, not including, `a`.
void annulla(Lista& argv, std::int64_t da, std::int64_t a) {
  std::fill(argv.begin() + da, argv.begin() + a, std::string_view{});
}

// Keeps, in order, the first `num` entries, and their keys, for which
// `tieni(word, key)` is true.
template <typename Predicato>
std::int64_t compatta(Lista& argv, Chiavi& chiavi, std::int64_t num, Predicato&& tieni) {
  std::string_view* const parole = argv.data();
  std::uint64_t* const chiave_di = chiavi.data();
  std::size_t rimasti = 0;
  // Every entry is written at the end of what is kept, and counted only
  // when kept: no branch on the outcome, which is as good as random.
  for (std::size_t i = 0; i < static_cast<std::size_t>(num); ++i) {
    const std::string_view parola = parole[i];
    const std::uint64_t chiave = chiave_di[i];
    parole[rimasti] = parola;
    chiave_di[rimasti] = chiave;
    rimasti += tieni(parola, chiave) ? 1u : 0u;
  }
  annulla(argv, static_cast<std::int64_t>(rimasti), num);
  return static_cast<std::int64_t>(rimasti);
}

}  // namespace

std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop, Chiavi& chiavi) {
  assert(lista_valida(argv, num, chiavi));
  if (stop.size() == 0) return num;
  return compatta(argv, chiavi, num,
                  [&](std::string_view parola, std::uint64_t chiave) { return !stop.contiene(parola, chiave); });
}

InsiemeParole insieme_parole_vuote(std::string_view testo) {
  InsiemeParole parole;
  per_ogni_parola(testo, [&](std::string_view parola) {
    parole.inserisci(parola);
    return true;
  });
  // Looked up for every token and never filled again: kept sparser still,
  // so that a word that is not there nearly always finds its first cell free.
  parole.riserva(3 * parole.size());
  return parole;
}

Dizionario::Dizionario(std::string file_name) : letture_(std::move(file_name)) {}

std::shared_ptr<const ParoleVuote> Dizionario::attuali() {
  const auto leggi = [](const std::string& file_name) -> std::optional<std::shared_ptr<const ParoleVuote>> {
    auto testo = leggi_file(file_name);
    if (!testo) return std::nullopt;
    // A new reading, never the old one changed: a page still being filtered
    // on the archiver's cutting thread keeps the words it was read with.
    return std::make_shared<const ParoleVuote>(std::move(*testo));
  };
  const std::shared_ptr<const ParoleVuote>* vuote = letture_.attuale(leggi);
  if (vuote == nullptr) throw Arresto{"Non trovo il file dizionario.txt.\n", Seguito::leggi_carattere};
  return *vuote;
}

std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario, Chiavi& chiavi) {
  return filtra_parole_vuote(argv, num, dizionario.parole(), chiavi);
}

std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti, Chiavi& chiavi) {
  assert(lista_valida(argv, num, chiavi));
  visti.svuota();
  std::int64_t rimasti;
  {
    InsiemeParole::Inserimenti inserisci(visti, static_cast<std::size_t>(num));
    rimasti = compatta(argv, chiavi, num,
                       [&](std::string_view parola, std::uint64_t chiave) { return inserisci(parola, chiave); });
  }
  visti.svuota();
  return rimasti;
}
