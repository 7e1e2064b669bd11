#include "lettori_parole.hpp"

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "classi_byte.hpp"
#include "codifica.hpp"

namespace {

// Whether the open `file` is the file that `altro` describes.
bool stesso_file(const FileAperto& file, const StatoFile& altro) {
  const std::optional<StatoFile> stato = stato_file(file);
  return stato && stato->identita == altro.identita;
}

// Room for more of `file` in the full `spazio`. A file that fills the
// buffer is asked its length once, so that a large page is read into
// storage of its size at once: growing by doubling copies it at every step
// and holds the old half beside the new whole. A length that the system
// cannot tell or that the reads have already reached (a device or a pipe
// tells 0) grows by doubling.
void cresci_per(const FileAperto& file, SpazioFile& spazio, bool& lunghezza_chiesta) {
  constexpr std::size_t kMinimo = 64 * 1024;
  if (spazio.capacity() > 0 && !lunghezza_chiesta) {
    lunghezza_chiesta = true;
    const std::optional<StatoFile> stato = stato_file(file);
    if (stato && stato->byte >= 0 && static_cast<std::uint64_t>(stato->byte) >= spazio.size() &&
        static_cast<std::uint64_t>(stato->byte) < std::numeric_limits<std::size_t>::max()) {
      // One byte more, for the read that finds the end.
      spazio.riserva(static_cast<std::size_t>(stato->byte) + 1);
      return;
    }
  }
  spazio.cresci(kMinimo);
}

}  // namespace

bool leggi_intero(const std::string& file_name, SpazioFile& spazio,
                  const std::optional<StatoFile>& svuotato) {
  FileAperto file = apri_in_lettura(file_name);
  if (!file) return false;
  spazio.imposta_dimensione(0);
  bool lunghezza_chiesta = false;
  for (;;) {
    if (spazio.size() == spazio.capacity()) cresci_per(file, spazio, lunghezza_chiesta);
    const std::size_t usati = spazio.size();
    // Each read goes straight into `spazio`; only a read that gives
    // nothing ends the file, since a pipe gives what it has.
    const std::ptrdiff_t letti = file.leggi(spazio.data() + usati, spazio.capacity() - usati);
    if (letti < 0) {
      // The read's reason, not what closing the file may leave.
      const int errore = errno;
      file.chiudi();
      errno = errore;
      return false;
    }
    if (letti == 0) break;
    spazio.imposta_dimensione(usati + static_cast<std::size_t>(letti));
  }
  // Nothing writes to the scratch file while a page is read, so a file of
  // another length is not it and costs no look.
  if (svuotato && static_cast<std::int64_t>(spazio.size()) == svuotato->byte && stesso_file(file, *svuotato)) {
    spazio.imposta_dimensione(0);
  }
  return true;
}

LettoreParole::LettoreParole(FileAperto& file) : file_(file), buffer_(64 * 1024) { assert(file); }

bool LettoreParole::riempi() {
  inizio_ = 0;
  fine_ = 0;
  // The buffer is filled up to the end of the file, as a pipe gives its
  // bytes in pieces: a byte order mark is whole in the first fill. Bytes
  // appended to the file since an earlier end of file are read too: the
  // file keeps no end-of-file state. A read that fails after some bytes
  // leaves them to be taken first; the next fill reads again.
  std::size_t letti = 0;
  while (letti < buffer_.size()) {
    const std::ptrdiff_t n = file_.leggi(buffer_.data() + letti, buffer_.size() - letti);
    if (n < 0 && letti == 0) {
      errore_ = true;
      errore_lettura_ = errno;
      return false;
    }
    if (n <= 0) break;
    letti += static_cast<std::size_t>(n);
  }
  errore_ = false;
  if (letti == 0) return false;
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

FileAperto apri_in_lettura(const std::string& file_name) { return apri_file(file_name, ModoFile::lettura); }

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
