#include "filiera/filiera.hpp"

#include <algorithm>
#include <cassert>
#include <thread>
#include <utility>

#include "arresto.hpp"
#include "testo_pagina.hpp"
#include "spazio_riusato.hpp"

Squadra squadra_predefinita() {
  // Measured on 5 cores (bench/README.md): a second cutter paid on long
  // pages, more cutters or a second filer did not, since the page loop's own
  // file work is then the slowest part. One core is left to the page loop.
  const unsigned core = std::thread::hardware_concurrency();
  return {core >= 4 ? std::size_t{2} : std::size_t{1}, 1};
}

namespace {

Squadra limitata(Squadra squadra) {
  // More filers than chains would have nothing to file.
  squadra.tagliatori = std::max<std::size_t>(squadra.tagliatori, 1);
  squadra.archivisti = std::clamp<std::size_t>(squadra.archivisti, 1, kSecchi);
  return squadra;
}

}  // namespace

std::vector<std::unique_ptr<Filiera::Taglierina>> Filiera::crea_tagliatori(std::size_t n) {
  std::vector<std::unique_ptr<Taglierina>> tagliatori;
  for (std::size_t k = 0; k < n; ++k) tagliatori.push_back(std::make_unique<Taglierina>());
  return tagliatori;
}

std::vector<std::unique_ptr<Filiera::Archivista>> Filiera::crea_archivisti(Indice& indice, std::size_t n) {
  std::vector<std::unique_ptr<Archivista>> archivisti;
  for (std::size_t f = 0; f < n; ++f) {
    auto archivista = std::make_unique<Archivista>();
    // Chain b goes on in storage b mod n, where its nodes are.
    for (std::size_t b = f; b < kSecchi; b += n) {
      assert(indice.lista[b] == 0 || indice.archivi[b] == f);
      archivista->teste[b] = indice.lista[b];
    }
    archivista->archivio = &indice.archivio_numero(f);
    archivisti.push_back(std::move(archivista));
  }
  return archivisti;
}

Filiera::Filiera(Indice& indice, const OpzioniFiliera& opzioni)
    : indice_(indice),
      squadra_(limitata(opzioni.squadra)),
      lotti_(std::max<std::size_t>(opzioni.limiti.posti, 1)),
      tagliatori_(crea_tagliatori(squadra_.tagliatori)),
      archivisti_(crea_archivisti(indice, squadra_.archivisti)),
      nastro_(
          opzioni.limiti, squadra_,
          [this](std::size_t posto, std::size_t chi) { taglia(lotti_[posto], *tagliatori_[chi]); },
          [this](std::size_t posto, std::size_t chi) { archivia(lotti_[posto], *archivisti_[chi], chi); },
          opzioni.esecuzione, opzioni.fine) {}

Filiera::~Filiera() {
  nastro_.ferma();
  pubblica();
}

void Filiera::taglia(Lotto& lotto, Taglierina& taglierina) const {
  // Memory that runs out names the page being cut.
  alla_pagina(lotto.pagina, [&] {
    std::string_view testo = lotto.html.vista();
    if (lotto.contenuto == Contenuto::byte_letti) {
      testo_pagina(testo, lotto.testo);
      testo = lotto.testo;
    }
    // The tokenizer's cut and both filters, in one pass.
    const std::int64_t token = taglierina.tagliatore.taglia(testo, lotto.vuote->parole, lotto.argv, lotto.chiavi);
    // A dictionary read again since is given back once no page needs it.
    lotto.vuote.reset();

    // Each word's chain, and the words sorted by filer, each filer's in
    // their list's order.
    const auto n = static_cast<std::size_t>(token);
    const std::size_t filer = archivisti_.size();
    lotto.secchi.resize(n);
    lotto.ordine.resize(n);
    lotto.inizio.assign(filer + 1, 0);
    for (std::size_t y = 0; y < n; ++y) {
      const auto b = static_cast<std::uint8_t>(secchio(lotto.argv[y], lotto.chiavi[y]));
      lotto.secchi[y] = b;
      ++lotto.inizio[b % filer + 1];
    }
    for (std::size_t f = 0; f < filer; ++f) lotto.inizio[f + 1] += lotto.inizio[f];
    // inizio[f] runs ahead while filer f's words are placed, then is put back.
    for (std::size_t y = 0; y < n; ++y) lotto.ordine[lotto.inizio[lotto.secchi[y] % filer]++] = static_cast<std::uint32_t>(y);
    for (std::size_t f = filer; f > 0; --f) lotto.inizio[f] = lotto.inizio[f - 1];
    lotto.inizio[0] = 0;
  });
}

void Filiera::archivia(const Lotto& lotto, Archivista& archivista, std::size_t chi) const {
  alla_pagina(lotto.pagina, [&] {
    const std::uint32_t da = lotto.inizio[chi];
    archivia_posti(archivista.teste, *archivista.archivio, lotto.argv, lotto.chiavi, lotto.secchi.data(),
                   lotto.ordine.data() + da, lotto.inizio[chi + 1] - da, lotto.pagina);
  });
}

void Filiera::consegna(std::int64_t pagina, SpazioAllineato& html, Contenuto contenuto,
                       std::shared_ptr<const ParoleVuote> vuote) {
  const std::size_t byte = html.size();
  const std::size_t posto = nastro_.attendi_posto(byte);
  // The place is the page loop's until it is queued: what a very large page
  // filed from it grew there goes back first.
  Lotto& lotto = lotti_[posto];
  libera_se_grande(lotto);
  lotto.pagina = pagina;
  lotto.html.swap(html);
  lotto.contenuto = contenuto;
  lotto.vuote = std::move(vuote);
  nastro_.accoda(posto, byte);
  // Filed already, on this thread.
  if (nastro_.in_linea()) libera_se_grande(lotto);
}

void Filiera::libera_se_grande(Lotto& lotto) {
  ::libera_se_grande(lotto.html, kTestoTenuto);
  ::libera_se_grande(lotto.testo, kTestoTenuto);
  ::libera_se_grande(lotto.argv, kVociTenute);
  ::libera_se_grande(lotto.chiavi, kVociTenute);
  ::libera_se_grande(lotto.secchi, kVociTenute);
  ::libera_se_grande(lotto.ordine, kVociTenute);
}

void Filiera::concludi() {
  nastro_.concludi();
  pubblica();
}

void Filiera::pubblica() {
  const std::size_t filer = archivisti_.size();
  for (std::size_t b = 0; b < kSecchi; ++b) {
    indice_.lista[b] = archivisti_[b % filer]->teste[b];
    indice_.archivi[b] = static_cast<std::uint8_t>(b % filer);
  }
}
