#include "ricerca_maiuscole.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "maiuscole.hpp"

void ricerca_senza_maiuscole(const Teste& lista, std::string_view q, Codifica codifica, const NomePagina& nome,
                             std::string& uscita) {
  struct Trovata {
    std::int64_t pagina;
    std::string_view parola;
  };
  const std::string cercata = ripiega(q, codifica);
  std::vector<Trovata> trovate;
  std::string ripiegata;
  for (const elemento* testa : lista) {
    for (const elemento* p = testa; p != nullptr; p = p->pun) {
      const std::string_view parola = parola_di(*p);
      // Folding keeps the length: most words are told apart without it.
      if (parola.size() != cercata.size()) continue;
      ripiega(parola, codifica, ripiegata);
      if (ripiegata == cercata) trovate.push_back({p->inf, parola});
    }
  }
  std::sort(trovate.begin(), trovate.end(), [](const Trovata& a, const Trovata& b) {
    return a.pagina != b.pagina ? a.pagina > b.pagina : a.parola < b.parola;
  });
  const auto fine = std::unique(trovate.begin(), trovate.end(),
                                [](const Trovata& a, const Trovata& b) { return a.pagina == b.pagina; });
  for (auto t = trovate.begin(); t != fine; ++t) riga_risultato(nome(t->pagina), t->parola, uscita);
  if (trovate.empty()) riga_assente(q, uscita);
}
