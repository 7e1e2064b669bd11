#include "archiviatore.hpp"

#include <utility>

#include "spazio_riusato.hpp"

Archiviatore::Archiviatore(Indice& indice, LimitiCoda limiti, Esecuzione esecuzione)
    : indice_(indice), coda_(limiti, [this](Lotto& lotto) { archivia_lotto(lotto); }, esecuzione) {}

std::string_view Archiviatore::testo_di(const Lotto& lotto) {
  if (lotto.contenuto == Contenuto::testo_pagina) return lotto.html.vista();
  testo_pagina(lotto.html.vista(), testo_);
  return testo_;
}

void Archiviatore::archivia_lotto(Lotto& lotto) {
  // The page loop is pages ahead by the time a failure here reaches it:
  // memory that runs out names the page being filed.
  alla_pagina(lotto.pagina, [&] {
    std::int64_t token = taglia_token(testo_di(lotto), argv_, chiavi_);
    token = filtra_parole_vuote(argv_, token, lotto.vuote->parole, chiavi_);
    confronta(argv_, token, visti_, chiavi_);
    archivia_pagina(indice_, argv_, chiavi_, lotto.pagina);
    // A dictionary read again since is given back once no page needs it.
    lotto.vuote.reset();
    libera_se_grande(lotto.html, kTestoTenuto);
    libera_se_grande(testo_, kTestoTenuto);
    libera_se_grande(argv_, kVociTenute);
    libera_se_grande(chiavi_, kVociTenute);
    // The duplicate filter's table, made room in for every word of the page.
    if (visti_.celle() > 4 * kVociTenute) visti_ = InsiemeParole();
  });
}

void Archiviatore::archivia(std::int64_t pagina, SpazioAllineato& html, Contenuto contenuto,
                            std::shared_ptr<const ParoleVuote> vuote) {
  consegna_.pagina = pagina;
  consegna_.html.swap(html);
  consegna_.contenuto = contenuto;
  consegna_.vuote = std::move(vuote);
  coda_.consegna(consegna_, consegna_.html.size());
  html.swap(consegna_.html);
}

void Archiviatore::concludi() { coda_.concludi(); }
