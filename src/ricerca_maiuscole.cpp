#include "ricerca_maiuscole.hpp"

#include <algorithm>
#include <array>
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
  if (cercata.empty()) {
    riga_assente(q, uscita);
    return;
  }
  // The first bytes a word may start with to fold like the query: most
  // nodes are passed over on their first byte.
  std::array<bool, 256> iniziale{};
  for (std::size_t b = 0; b < iniziale.size(); ++b) {
    const char byte = static_cast<char>(b);
    iniziale[b] = ripiega(std::string_view(&byte, 1), codifica)[0] == cercata[0];
  }
  // Ÿ, C5 B8, folds to ÿ, C3 BF.
  if (codifica == Codifica::utf8 && cercata[0] == '\xC3') iniziale[0xC5] = true;
  std::vector<Trovata> trovate;
  std::string ripiegata;
  // The chains are walked side by side, one node of each in turn: a walk
  // waits on memory at every node, and the 53 waits then overlap
  // (bench/README.md: several times faster than one chain after another).
  std::array<const elemento*, kSecchi> nodi;
  std::copy(lista.begin(), lista.end(), nodi.begin());
  std::size_t aperte = nodi.size();
  while (aperte > 0) {
    aperte = 0;
    for (const elemento*& p : nodi) {
      if (p == nullptr) continue;
      ++aperte;
      if (iniziale[static_cast<unsigned char>(p->parola[0])]) {
        const std::string_view parola = parola_di(*p);
        // Folding keeps the length: most words are told apart without it.
        if (parola.size() == cercata.size()) {
          ripiega(parola, codifica, ripiegata);
          if (ripiegata == cercata) trovate.push_back({p->inf, parola});
        }
      }
      p = p->pun;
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
