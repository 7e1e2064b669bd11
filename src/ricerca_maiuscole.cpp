#include "ricerca_maiuscole.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "maiuscole.hpp"

namespace {

struct Trovata {
  std::int64_t pagina;
  std::string_view parola;
};

// The numbers of the words of `archivio` that fold to `cercata`, as a mark
// by number; false when there is none.
bool simili_in(const Archivio& archivio, std::string_view cercata, Codifica codifica, std::vector<bool>& simili) {
  simili.assign(archivio.parole(), false);
  bool trovata = false;
  std::string ripiegata;
  for (std::uint32_t w = 0; w < simili.size(); ++w) {
    const std::string_view parola = parola_numero(archivio, w);
    // Folding keeps the length: most words are told apart without it.
    if (parola.size() != cercata.size()) continue;
    ripiega(parola, codifica, ripiegata);
    if (ripiegata == cercata) simili[w] = trovata = true;
  }
  return trovata;
}

}  // namespace

void ricerca_senza_maiuscole(const Indice& indice, std::string_view q, Codifica codifica, const NomePagina& nome,
                             std::string& uscita) {
  const std::string cercata = ripiega(q, codifica);
  std::vector<Trovata> trovate;
  if (!cercata.empty()) {
    // The chains that hold a form of the word: the buckets of the forms
    // each storage holds, for the chains filed through that storage.
    std::array<bool, kSecchi> da_leggere{};
    std::vector<std::vector<bool>> simili;
    std::vector<const Archivio*> archivi;
    for (std::size_t b = 0; b < kSecchi; ++b) {
      const Catena catena = indice.catena(b);
      if (catena.testa == 0) continue;
      const auto tenuto = std::find(archivi.begin(), archivi.end(), catena.archivio);
      if (tenuto != archivi.end()) continue;
      archivi.push_back(catena.archivio);
      simili.emplace_back();
      if (!simili_in(*catena.archivio, cercata, codifica, simili.back())) continue;
      for (std::uint32_t w = 0; w < simili.back().size(); ++w) {
        if (!simili.back()[w]) continue;
        const auto s = static_cast<std::size_t>(sum_of_ascii(parola_numero(*catena.archivio, w)));
        if (indice.catena(s).archivio == catena.archivio) da_leggere[s] = true;
      }
    }
    for (std::size_t b = 0; b < kSecchi; ++b) {
      if (!da_leggere[b]) continue;
      const Catena catena = indice.catena(b);
      const auto tenuto = std::find(archivi.begin(), archivi.end(), catena.archivio);
      const auto a = static_cast<std::size_t>(tenuto - archivi.begin());
      for (const elemento& nodo : catena) {
        if (simili[a][nodo.parola]) trovate.push_back({nodo.inf, parola_numero(*catena.archivio, nodo.parola)});
      }
    }
  }
  std::sort(trovate.begin(), trovate.end(), [](const Trovata& x, const Trovata& y) {
    return x.pagina != y.pagina ? x.pagina > y.pagina : x.parola < y.parola;
  });
  const auto fine = std::unique(trovate.begin(), trovate.end(),
                                [](const Trovata& x, const Trovata& y) { return x.pagina == y.pagina; });
  for (auto t = trovate.begin(); t != fine; ++t) riga_risultato(nome(t->pagina), t->parola, uscita);
  if (trovate.empty()) riga_assente(q, uscita);
}
