#include "lettori_parole.hpp"

#include <cassert>
#include <cerrno>
#include <cstdint>

#include "classi_byte.hpp"
#include "codifica.hpp"

namespace {

// Whether the open `file` is the file that `altro` describes.
bool stesso_file(std::FILE* file, const StatoFile& altro) {
  const std::optional<StatoFile> stato = stato_file(file);
  return stato && stato->identita == altro.identita;
}

}  // namespace

bool leggi_intero(const std::string& file_name, SpazioFile& spazio,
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
    SpazioFile spazio;
    if (leggi_intero(file_name, spazio)) return std::string(spazio.vista());
    errore = errno;
  }
  // The reading's reason, not what giving its storage back may leave.
  errno = errore;
  return std::nullopt;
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
