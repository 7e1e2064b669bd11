#include "lettori_parole.hpp"

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "causa.hpp"
#include "classi_byte.hpp"
#include "spazio_riusato.hpp"
#include "testo_pagina.hpp"
#include "uscita.hpp"

namespace {

// Whether the open `file` is the file that `altro` describes.
bool stesso_file(std::FILE* file, const StatoFile& altro) {
  const std::optional<StatoFile> stato = stato_file(file);
  return stato && stato->identita == altro.identita;
}

}  // namespace

bool leggi_intero(const std::string& file_name, SpazioAllineato& spazio,
                  const std::optional<StatoFile>& svuotato) {
  FileAperto file = apri_in_lettura(file_name);
  if (!file) return false;
  // Unbuffered: each fread below is one read of the file straight into
  // `spazio`.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  constexpr std::size_t kMinimo = 64 * 1024;
  spazio.imposta_dimensione(0);
  for (;;) {
    if (spazio.size() == spazio.capacity()) spazio.cresci(kMinimo);
    const std::size_t usati = spazio.size();
    const std::size_t chiesti = spazio.capacity() - usati;
    const std::size_t letti = std::fread(spazio.data() + usati, 1, chiesti, file.get());
    spazio.imposta_dimensione(usati + letti);
    // fread reads until it has them all, so fewer bytes than asked
    // mean the end of the file or an error: asking again would cost one
    // more read call per file.
    if (letti < chiesti) break;
  }
  if (std::ferror(file.get())) {
    // The read's reason, not what closing the file may leave.
    const int errore = errno;
    file.reset();
    errno = errore;
    return false;
  }
  // Nothing writes to the scratch file while a page is read, so a file of
  // another length is not it and costs no look.
  if (svuotato && static_cast<std::int64_t>(spazio.size()) == svuotato->byte && stesso_file(file.get(), *svuotato)) {
    spazio.imposta_dimensione(0);
  }
  return true;
}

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
  void libera_se_grande() { ::libera_se_grande(spazio_, kTestoTenuto); }

 private:
  SpazioAllineato spazio_;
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

LettoreParole::LettoreParole(std::FILE* file) : file_(file), buffer_(64 * 1024) { assert(file != nullptr); }

bool LettoreParole::riempi() {
  inizio_ = 0;
  fine_ = 0;
  // Bytes appended to the file since an earlier end of file are read too.
  // Seeking to where the file stands drops every end-of-file state, also one
  // that a C runtime keeps apart from the stream's (Wine's msvcrt does).
  if (std::feof(file_)) std::fseek(file_, 0, SEEK_CUR);
  std::clearerr(file_);
  const std::size_t letti = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (letti == 0) {
    errore_ = std::ferror(file_) != 0;
    if (errore_) errore_lettura_ = errno;
    return false;
  }
  fine_ = letti;
  if (all_inizio_) {
    all_inizio_ = false;
    inizio_ = letti - senza_bom(std::string_view(buffer_.data(), letti)).size();
  }
  return true;
}

bool LettoreParole::leggibile() {
  if (inizio_ < fine_) return true;
  return riempi() || !errore_;
}

LettoreParole::Esito LettoreParole::leggi(std::string& parola) {
  for (;;) {
    while (inizio_ < fine_ && spazio(buffer_[inizio_])) ++inizio_;
    if (inizio_ < fine_) break;
    if (!riempi()) return errore_ ? Esito::errore : Esito::fine;
  }
  std::string letta;
  for (;;) {
    const std::size_t da = inizio_;
    while (inizio_ < fine_ && !spazio(buffer_[inizio_])) ++inizio_;
    letta.append(buffer_.data() + da, inizio_ - da);
    if (inizio_ < fine_) break;
    if (!riempi()) {
      if (errore_) return Esito::errore;
      break;
    }
  }
  parola = std::move(letta);
  return Esito::parola;
}

FileAperto apri_in_lettura(const std::string& file_name) {
  return FileAperto(apri_file(file_name, ModoFile::lettura));
}

std::optional<std::string> leggi_file(const std::string& file_name) {
  int errore = 0;
  {
    LettoreFile lettore;
    const auto testo = lettore.leggi(file_name);
    if (testo) return std::string(*testo);
    errore = errno;
  }
  // The reading's reason, not what giving its storage back may leave.
  errno = errore;
  return std::nullopt;
}

Arresto arresto_non_trovo(const std::string& file_name, int errore) {
  return Arresto{"Non trovo il file " + file_name + "\n", Seguito::leggi_carattere, Canale::uscita,
                 Causa{file_name, errore}};
}

void testo_pagina_file(const std::string& file_name, std::string& pagina, const std::optional<StatoFile>& svuotato,
                       Codifica codifica) {
  const auto testo = lettore_pagine().leggi(file_name, svuotato);
  if (!testo) throw arresto_non_trovo(file_name, errno);
  testo_pagina(*testo, pagina, codifica);
  lettore_pagine().libera_se_grande();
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
  lettore_pagine().libera_se_grande();
  return conteggio;
}

std::int64_t ContaParole::conta() {
  const std::int64_t* conteggio = conteggi_.attuale(conta_o_segnala);
  return conteggio != nullptr ? *conteggio : 0;
}

std::optional<std::vector<std::string>> parole_file(const std::string& file_name) {
  const auto testo = leggi_file(file_name);
  if (!testo) return std::nullopt;
  std::vector<std::string> parole;
  per_ogni_parola(senza_bom(*testo), [&](std::string_view parola) {
    parole.emplace_back(parola);
    return true;
  });
  return parole;
}

std::optional<std::string> leggi_parola(std::FILE* in) {
  int c;
  do {
    c = std::getc(in);
  } while (c != EOF && spazio(static_cast<char>(c)));
  if (c == EOF) return std::nullopt;
  std::string parola;
  while (c != EOF && !spazio(static_cast<char>(c))) {
    parola.push_back(static_cast<char>(c));
    c = std::getc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  return parola;
}
