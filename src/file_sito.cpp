#include "file_sito.hpp"

#include <cassert>
#include <cerrno>

#include "lettore_pagine.hpp"
#include "lettori_parole.hpp"

bool FileScrittura::apri(const std::string& file_name) {
  file_ = apri_file(file_name, ModoFile::aggiornamento);
  if (!file_) file_ = apri_file(file_name, ModoFile::creazione);
  if (!file_) {
    errore_ = errno;
    return false;
  }
  stato_ = stato_file(file_);
  return true;
}

bool FileScrittura::scrivi_e_chiudi(std::string_view testo) {
  assert(file_);
  bool riuscito = file_.scrivi(testo);
  if (!riuscito) errore_ = errno;
  // The length is set on the file that was written, whatever its name
  // names by now, and only when it was longer than the text: written from
  // its start, a file no longer than the text now holds exactly the text.
  // A device has no length to set; a file the system cannot tell is taken
  // for a regular one of any length, and a failure to set its length is
  // reported.
  const bool da_accorciare =
      !stato_ || (stato_->regolare && static_cast<std::uint64_t>(stato_->byte) > testo.size());
  if (riuscito && da_accorciare && !imposta_lunghezza(file_, testo.size())) {
    riuscito = false;
    errore_ = errno;
  }
  const bool chiuso = file_.chiudi();
  if (riuscito && !chiuso) errore_ = errno;
  return riuscito && chiuso;
}

void testo_pagina_aperto(const std::string& file_name, std::string& pagina, const FileScrittura& sito,
                         Codifica codifica) {
  testo_pagina_file(file_name, pagina, sito.stato(), codifica);
}

void leggi_pagina(const std::string& file_name, SpazioFile& byte) {
  if (!leggi_intero(file_name, byte)) throw arresto_non_trovo(file_name, errno);
}
