#include "lettore_pagine.hpp"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <thread>

#include "causa.hpp"
#include "classi_byte.hpp"
#include "lettori_parole.hpp"
#include "spazio_file.hpp"
#include "spazio_riusato.hpp"
#include "testo_pagina.hpp"
#include "uscita.hpp"

namespace {

// Reads whole files into one buffer that keeps its size from file to file,
// unless the caller gives it back.
class LettoreFile {
 public:
  std::optional<std::string_view> leggi(const std::string& file_name,
                                        const std::optional<StatoFile>& svuotato = std::nullopt) {
    if (!leggi_intero(file_name, spazio_, svuotato)) return std::nullopt;
    return spazio_.vista();
  }

  // Gives the buffer back if a very large file grew it; the view of the
  // last reading is then no longer valid.
  void cedi_se_oltre() { ::cedi_se_oltre(spazio_, kTestoTenuto); }

 private:
  SpazioFile spazio_;
};

#ifndef NDEBUG
// Whether the caller runs on the thread that first read through the page
// reader.
bool sul_thread_delle_pagine() {
  static const std::thread::id proprietario = std::this_thread::get_id();
  return std::this_thread::get_id() == proprietario;
}
#endif

// One reader for the page loop's files: a page and the scratch file are
// read once per page, and their buffer is reused; each reading through it
// gives the buffer back, once done with it, if a very large file grew it.
// Unlocked: a second thread would read into the buffer while the first
// still reads the view it got.
LettoreFile& lettore_pagine() {
  assert(sul_thread_delle_pagine());
  static LettoreFile lettore;
  return lettore;
}

}  // namespace

Arresto arresto_non_trovo(const std::string& file_name, int errore) {
  return Arresto{"Non trovo il file " + file_name + "\n", Seguito::leggi_carattere, Canale::uscita,
                 Causa{file_name, errore}};
}

void testo_pagina_file(const std::string& file_name, std::string& pagina, const std::optional<StatoFile>& svuotato,
                       Codifica codifica) {
  const auto testo = lettore_pagine().leggi(file_name, svuotato);
  if (!testo) throw arresto_non_trovo(file_name, errno);
  testo_pagina(*testo, pagina, codifica);
  lettore_pagine().cedi_se_oltre();
}

std::optional<std::int64_t> conta_o_segnala(const std::string& file_name) {
  const auto testo = lettore_pagine().leggi(file_name);
  if (!testo) {
    const int errore = errno;
    scrivi_uscita("Non esiste il file\n");
    // The reason follows the text on a terminal that shows both.
    svuota_uscita();
    scrivi_causa(stderr, file_name, errore);
    return std::nullopt;
  }
  std::int64_t conteggio = 0;
  per_ogni_parola(senza_bom(*testo), [&](std::string_view) {
    ++conteggio;
    return true;
  });
  lettore_pagine().cedi_se_oltre();
  return conteggio;
}

std::int64_t ContaParole::conta() {
  const std::int64_t* conteggio = conteggi_.attuale(conta_o_segnala);
  return conteggio != nullptr ? *conteggio : 0;
}
