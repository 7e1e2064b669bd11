#include "archiviatore.hpp"

#include <utility>

#include "spazio_riusato.hpp"

Archiviatore::Archiviatore(Indice& indice, LimitiCoda limiti, Esecuzione esecuzione)
    : indice_(indice),
      archivio_(limiti, [this](Posto& lotto) { archivia_lotto(*lotto); }, esecuzione),
      taglio_(
          limiti,
          [this](Posto& lotto) {
            taglia_lotto(*lotto);
            // The filer's failure comes out here, already named after its
            // page; the place gets back a filed lot, or none.
            const std::size_t byte = peso(*lotto);
            archivio_.consegna(lotto, byte);
          },
          esecuzione) {
  // The filer writes the index's new memory as fast as the pages come: it
  // is made ready ahead of it.
  indice_.archivio.anticipa_memoria();
}

std::size_t Archiviatore::peso(const Lotto& lotto) {
  return lotto.html.size() + lotto.testo.size() +
         lotto.argv.size() * (sizeof(std::string_view) + sizeof(std::uint64_t));
}

void Archiviatore::taglia_lotto(Lotto& lotto) {
  // The page loop is pages ahead by the time a failure here reaches it:
  // memory that runs out names the page being cut.
  alla_pagina(lotto.pagina, [&] {
    std::string_view testo = lotto.html.vista();
    if (lotto.contenuto == Contenuto::byte_letti) {
      testo_pagina(testo, lotto.testo);
      testo = lotto.testo;
    }
    tagliatore_.taglia(testo, lotto.vuote->parole, lotto.argv, lotto.chiavi);
    // A dictionary read again since is given back once no page needs it.
    lotto.vuote.reset();
  });
}

void Archiviatore::archivia_lotto(Lotto& lotto) {
  alla_pagina(lotto.pagina, [&] {
    archivia_pagina(indice_, lotto.argv, lotto.chiavi, lotto.pagina);
    // Storage grown by a very large page goes back.
    libera_se_grande(lotto.html, kTestoTenuto);
    libera_se_grande(lotto.testo, kTestoTenuto);
    libera_se_grande(lotto.argv, kVociTenute);
    libera_se_grande(lotto.chiavi, kVociTenute);
  });
}

void Archiviatore::archivia(std::int64_t pagina, SpazioAllineato& html, Contenuto contenuto,
                            std::shared_ptr<const ParoleVuote> vuote) {
  if (!consegna_) consegna_ = std::make_unique<Lotto>();
  consegna_->pagina = pagina;
  consegna_->html.swap(html);
  consegna_->contenuto = contenuto;
  consegna_->vuote = std::move(vuote);
  const std::size_t byte = consegna_->html.size();
  taglio_.consegna(consegna_, byte);
  if (consegna_) html.swap(consegna_->html);
}

void Archiviatore::concludi() {
  taglio_.concludi();
  archivio_.concludi();
}
