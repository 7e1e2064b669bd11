#include "indicizzazione.hpp"

#include <cerrno>

#include "arresto.hpp"
#include "dizionario.hpp"
#include "filtri.hpp"
#include "lettore_pagine.hpp"
#include "lettori_parole.hpp"
#include "file_sito.hpp"
#include "spazio_riusato.hpp"

void scrivi_sito(const std::string& nome_pagina, std::string& testo, Codifica codifica) {
  FileScrittura sito;
  if (!sito.apri(kSito)) {
    throw Arresto{"\nCi sono stati degli errori nell' aprire il file in scrittura\n", Seguito::nessuno,
                  Canale::uscita, Causa{kSito, sito.errore()}};
  }
  try {
    // Read once the scratch file is open: a page that is the scratch file
    // itself is found empty.
    testo_pagina_aperto(nome_pagina, testo, sito, codifica);
  } catch (const Arresto&) {
    sito.scrivi_e_chiudi("");
    throw;
  }
  if (!sito.scrivi_e_chiudi(testo)) {
    throw Arresto{"\nCi sono stati degli errori nel chiudere il file in scrittura\n", Seguito::nessuno,
                  Canale::uscita, Causa{kSito, sito.errore()}};
  }
}

namespace {

// The page loop; `contatore` is the page in hand.
NomiIndicizzati indicizza(Indice& indice, const OpzioniFiliera& opzioni, const Avanzamento& avanzamento,
                          std::int64_t& contatore) {
  FileAperto file_in = apri_in_lettura(kElenco);
  const auto elenco_mancante = [](int errore) {
    return Arresto{"Il file contenente l'elenco dei file non esiste\n", Seguito::attesa_tasto, Canale::uscita,
                   Causa{kElenco, errore}};
  };
  if (!file_in) throw elenco_mancante(errno);
  LettoreParole elenco(file_in);
  if (!elenco.leggibile()) throw elenco_mancante(elenco.errore_lettura());

  ContaParole conta_pagine(kElenco);
  Dizionario dizionario;
  std::string testo;
  SpazioFile html;
  std::string buff;
  NomiIndicizzati nomi;
  Filiera filiera(indice, opzioni);

  const auto pagine_in_filiera = [&] {
    // The page list is counted again before every page: it may change
    // while the build runs.
    for (std::int64_t i = 0, pagine; i < (pagine = conta_pagine.conta()); ++i) {
      // A failure known on the index's threads ends the loop before this
      // page's file steps.
      filiera.controlla();
      ++contatore;
      // At the end of the list the name stays the previous one.
      if (elenco.leggi(buff) == LettoreParole::Esito::errore) throw elenco_mancante(elenco.errore_lettura());
      scrivi_sito(buff, testo, opzioni.codifica);
      // The tokenizer reads the scratch file back and the stop-word filter
      // takes the dictionary's words here, in the loop's order; cutting,
      // filtering and filing go on on the index's threads.
      leggi_pagina(kSito, html);
      // Read back as it was written, it is page text already and is cut as
      // it is; changed under us, or a device, it is made page text there.
      const Contenuto contenuto = html.vista() == testo ? Contenuto::testo_pagina : Contenuto::byte_letti;
      // Storage grown by a very large page goes back.
      cedi_se_oltre(testo, kTestoTenuto);
      filiera.consegna(contatore, html, contenuto, dizionario.attuali());
      nomi.push_back(buff);
      if (avanzamento) avanzamento(contatore, pagine);
    }
  };
  try {
    pagine_in_filiera();
  } catch (...) {
    // The pages handed over come first: a failure of theirs is earlier.
    filiera.concludi();
    throw;
  }
  filiera.concludi();
  return nomi;
}

}  // namespace

NomiIndicizzati costruisci_indice(Indice& indice, const OpzioniFiliera& opzioni,
                                  const Avanzamento& avanzamento) {
  // Memory that runs out on the loop is named after the page in hand: 0
  // until the first page begins.
  std::int64_t contatore = 0;
  return alla_pagina(contatore, [&] { return indicizza(indice, opzioni, avanzamento, contatore); });
}
