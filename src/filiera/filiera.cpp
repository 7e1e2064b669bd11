#include "filiera/filiera.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "arresto.hpp"
#include "testo_pagina.hpp"
#include "spazio_riusato.hpp"

Squadra squadra_predefinita() {
  // Measured on 7 cores (bench/README.md): a cutter that always cuts, a
  // helper that joins in once four pages wait for it, and filing in two
  // shares, both filed by the first filer until four cut pages wait, when
  // the second takes its share over. A second cutter that takes every page
  // it can, or a second filer that files its share of every page, cost
  // short or middle pages, where the page loop is the slowest part; a
  // helper called from two pages waiting cost middle pages as much.
  return {2, 2, 4};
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
      codifica_(opzioni.codifica),
      guasto_(opzioni.guasto),
      tenuto_posto_(std::min(opzioni.limiti.byte / std::max<std::size_t>(opzioni.limiti.posti, 1), kTestoTenuto)),
      lotti_(std::max<std::size_t>(opzioni.limiti.posti, 1)),
      tagliatori_(crea_tagliatori(squadra_.tagliatori)),
      archivisti_(crea_archivisti(indice, squadra_.archivisti)),
      nastro_(
          opzioni.limiti, squadra_,
          [this](std::size_t posto, std::size_t chi) { taglia_lotto(lotti_[posto], *tagliatori_[chi]); },
          [this](std::size_t posto, std::size_t chi) { archivia_lotto(lotti_[posto], *archivisti_[chi], chi); },
          opzioni.esecuzione, opzioni.fine) {}

Filiera::~Filiera() {
  nastro_.ferma();
  pubblica();
}

void Filiera::taglia_lotto(Lotto& lotto, Taglierina& taglierina) const {
  // Memory that runs out names the page being cut.
  alla_pagina(lotto.pagina, [&] {
    if (guasto_) guasto_(Lavorazione::taglio, lotto.pagina);
    std::string_view testo = lotto.html.vista();
    if (lotto.contenuto == Contenuto::byte_letti) {
      testo_pagina(testo, lotto.testo, codifica_);
      testo = lotto.testo;
    }
    // The tokenizer's cut and both filters, in one pass.
    const std::int64_t token =
        taglierina.tagliatore.estrai(testo, lotto.vuote->parole, lotto.argv, lotto.chiavi, codifica_);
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

void Filiera::archivia_lotto(Lotto& lotto, Archivista& archivista, std::size_t chi) const {
  alla_pagina(lotto.pagina, [&] {
    if (guasto_) guasto_(Lavorazione::archiviazione, lotto.pagina);
    const std::uint32_t da = lotto.inizio[chi];
    archivia_posti(archivista.teste, *archivista.archivio, lotto.argv, lotto.chiavi, lotto.secchi.data(),
                   lotto.ordine.data() + da, lotto.inizio[chi + 1] - da, lotto.pagina);
  });
  // The other filers are done reading the page: the place is this
  // thread's until it tells the ring. Its storage goes back when it holds
  // more than a place's share of the ring's bytes.
  if (lotto.da_archiviare.fetch_sub(1, std::memory_order_acq_rel) == 1) lotto.cedi_se_oltre(tenuto_posto_);
}

void Filiera::consegna(std::int64_t pagina, SpazioFile& html, Contenuto contenuto,
                       std::shared_ptr<const ParoleVuote> vuote) {
  const std::size_t byte = html.size();
  const std::size_t posto = nastro_.attendi_posto(byte);
  // The place is the page loop's until it is queued.
  Lotto& lotto = lotti_[posto];
  lotto.pagina = pagina;
  lotto.html.swap(html);
  lotto.contenuto = contenuto;
  lotto.vuote = std::move(vuote);
  lotto.da_archiviare.store(archivisti_.size(), std::memory_order_relaxed);
  nastro_.accoda(posto, byte);
}

std::size_t Filiera::Lotto::tenuti() const {
  return html.capacity() + testo.capacity() + argv.capacity() * sizeof(argv[0]) +
         chiavi.capacity() * sizeof(chiavi[0]) + secchi.capacity() + ordine.capacity() * sizeof(ordine[0]);
}

void Filiera::Lotto::cedi_se_oltre(std::size_t tenuto) {
  if (tenuti() <= tenuto) return;
  SpazioFile().swap(html);
  std::string().swap(testo);
  Lista().swap(argv);
  Chiavi().swap(chiavi);
  std::vector<std::uint8_t>().swap(secchi);
  std::vector<std::uint32_t>().swap(ordine);
}

void Filiera::concludi() {
  nastro_.smaltisci();
  pubblica();
}

void Filiera::pubblica() {
  const std::size_t filer = archivisti_.size();
  for (std::size_t b = 0; b < kSecchi; ++b) {
    indice_.lista[b] = archivisti_[b % filer]->teste[b];
    indice_.archivi[b] = static_cast<std::uint8_t>(b % filer);
  }
}
