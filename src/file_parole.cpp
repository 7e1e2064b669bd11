#include "file_parole.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <thread>

#include "arresto.hpp"
#include "byte_parola.hpp"
#include "classi_byte.hpp"
#include "file_piattaforma.hpp"
#include "spazio_allineato.hpp"
#include "spazio_riusato.hpp"

namespace {

// Whether the open `file` is the file that `altro` describes.
bool stesso_file(std::FILE* file, const StatoFile& altro) {
  const std::optional<StatoFile> stato = stato_file(file);
  return stato && stato->identita == altro.identita;
}

// The whole content of the file into `spazio`, whose storage is reused;
// false when it cannot be opened or a read fails. The file that `svuotato`
// describes, open elsewhere, reads as empty.
bool leggi_intero(const std::string& file_name, SpazioAllineato& spazio,
                  const std::optional<StatoFile>& svuotato = std::nullopt) {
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
  if (std::ferror(file.get())) return false;
  // Nothing writes to the scratch file while a page is read, so a file of
  // another length is not it and costs no look.
  if (svuotato && static_cast<std::int64_t>(spazio.size()) == svuotato->byte && stesso_file(file.get(), *svuotato)) {
    spazio.imposta_dimensione(0);
  }
  return true;
}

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

std::optional<std::int64_t> conta_parole_file(const std::string& file_name) {
  const auto testo = lettore_pagine().leggi(file_name);
  if (!testo) return std::nullopt;
  std::int64_t conteggio = 0;
  per_ogni_parola(*testo, [&](std::string_view) {
    ++conteggio;
    return true;
  });
  lettore_pagine().libera_se_grande();
  return conteggio;
}

}  // namespace

bool is_white_space(unsigned char byte) { return kTabella.spazio[byte]; }
bool is_delimiter(unsigned char byte) { return kTabella.delimitatore[byte]; }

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
    return false;
  }
  fine_ = letti;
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
  LettoreFile lettore;
  const auto testo = lettore.leggi(file_name);
  if (!testo) return std::nullopt;
  return std::string(*testo);
}

FileScrittura::~FileScrittura() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileScrittura::apri(const std::string& file_name) {
  file_name_ = file_name;
  file_ = apri_file(file_name, ModoFile::aggiornamento);
  if (file_ == nullptr) file_ = apri_file(file_name, ModoFile::creazione);
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IONBF, 0);
  stato_ = stato_file(file_);
  return true;
}

bool FileScrittura::scrivi_e_chiudi(std::string_view testo) {
  assert(file_ != nullptr);
  const bool scritto = std::fwrite(testo.data(), 1, testo.size(), file_) == testo.size();
  const bool chiuso = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!scritto || !chiuso) return false;
  // A device has no length to set. A file the system cannot tell is taken
  // for a regular one, and a failure to set its length is reported.
  if (stato_ && !stato_->regolare) return true;
  return imposta_lunghezza(file_name_, testo.size());
}

namespace {

// The word count of the file, or nothing after the message that it cannot
// be read.
std::optional<std::int64_t> conta_o_segnala(const std::string& file_name) {
  const auto conteggio = conta_parole_file(file_name);
  if (!conteggio) std::fputs("Non esiste il file\n", stdout);
  return conteggio;
}

}  // namespace

std::int64_t n_parole(const std::string& file_name) { return conta_o_segnala(file_name).value_or(0); }

std::int64_t ContaParole::conta() {
  const std::int64_t* conteggio = conteggi_.attuale(conta_o_segnala);
  return conteggio != nullptr ? *conteggio : 0;
}

std::optional<std::string> testo_riga(const std::string& file_name, std::int64_t n_parola) {
  const auto testo = leggi_file(file_name);
  if (!testo) return std::nullopt;
  std::optional<std::string> trovata;
  std::int64_t posizione = 0;
  per_ogni_parola(*testo, [&](std::string_view parola) {
    if (++posizione < n_parola) return true;
    if (posizione == n_parola) trovata.emplace(parola);
    return false;
  });
  return trovata;
}

std::optional<std::vector<std::string>> parole_file(const std::string& file_name) {
  const auto testo = leggi_file(file_name);
  if (!testo) return std::nullopt;
  std::vector<std::string> parole;
  per_ogni_parola(*testo, [&](std::string_view parola) {
    parole.emplace_back(parola);
    return true;
  });
  return parole;
}

namespace {

// Runs of eight bytes as one integer, the first byte lowest (a little-endian
// load): the byte before a byte is the next lower one.
constexpr std::uint64_t kUno = 0x0101010101010101ULL;
constexpr std::uint64_t kBassi = 0x7f * kUno;
constexpr std::uint64_t kAlti = 0x80 * kUno;
constexpr std::uint64_t kBlank = 0x20 * kUno;

// The white space among eight bytes, as the top bit of each white-space
// byte: all of it, and the bytes other than the blank. Exact byte by byte:
// no sum below carries into the next byte.
struct BianchiOtto {
  std::uint64_t tutti;
  std::uint64_t altri;
};

BianchiOtto bianchi_di(std::uint64_t x) {
  const std::uint64_t b = x ^ kBlank;
  const std::uint64_t blank = ~(((b & kBassi) + kBassi) | b | kBassi);
  // Bytes 9 to 13: tab, line feed, vertical tab, form feed, carriage return.
  const std::uint64_t bassi = x & kBassi;
  const std::uint64_t altri = ((127 + 14) * kUno - bassi) & ~x & (bassi + (127 - 8) * kUno) & kAlti;
  return {blank | altri, altri};
}

// The eight bytes with every white-space byte made a blank.
std::uint64_t con_blank(std::uint64_t x, const BianchiOtto& bianchi) {
  return x ^ ((x ^ kBlank) & ((bianchi.altri >> 7) * 0xff));
}

// The white-space bytes that follow white space, to be dropped; `prima` is
// the top bit of the byte before the eight, at bit 7.
std::uint64_t doppi_di(const BianchiOtto& bianchi, std::uint64_t prima) {
  return bianchi.tutti & ((bianchi.tutti << 8) | prima);
}

// Writes the eight bytes `y` at `scritto` but for those whose top bit is set
// in `salta`, and returns the new end. Each run between dropped bytes is
// written as eight bytes from its start, and what lies past its end is
// written over next: a store begins at most seven bytes past where the
// eight bytes would have gone, and ends at most eight bytes past the eight.
char* scrivi_salvo(char* scritto, std::uint64_t y, std::uint64_t salta) {
  unsigned da = 0;
  for (; salta != 0; salta &= salta - 1) {
    const unsigned a = static_cast<unsigned>(std::countr_zero(salta)) >> 3;
    const std::uint64_t pezzo = y >> (8 * da);
    std::memcpy(scritto, &pezzo, 8);
    scritto += a - da;
    da = a + 1;
  }
  if (da < 8) {
    const std::uint64_t pezzo = y >> (8 * da);
    std::memcpy(scritto, &pezzo, 8);
    scritto += 8 - da;
  }
  return scritto;
}

}  // namespace

void testo_pagina(std::string_view testo, std::string& pagina) {
  // Every word but the last is followed by at least one white-space byte,
  // so the page text is at most one byte longer than the file. The output
  // never runs ahead of the input, and the stores of scrivi_salvo may write
  // up to eight bytes past the file's length: room is made for them.
  pagina.resize(testo.size() + 8);
  char* const inizio = pagina.data();
  char* scritto = inizio;
  const char* p = testo.data();
  const char* const fine = p + testo.size();
  // Whether the byte before is white space: white space at the start is
  // dropped.
  std::uint64_t spazio_prima = 1;
  if constexpr (std::endian::native == std::endian::little) {
    // Sixteen bytes at a time, with no branch on the bytes: each white-space
    // byte is made a blank, and those that follow white space are dropped.
    // Most runs of sixteen bytes drop none and are written whole.
    for (; fine - p >= 16; p += 16) {
      const std::uint64_t x0 = carica64(p);
      const std::uint64_t x1 = carica64(p + 8);
      const BianchiOtto b0 = bianchi_di(x0);
      const BianchiOtto b1 = bianchi_di(x1);
      const std::uint64_t d0 = doppi_di(b0, spazio_prima << 7);
      const std::uint64_t d1 = doppi_di(b1, b0.tutti >> 56);
      const std::uint64_t y0 = con_blank(x0, b0);
      const std::uint64_t y1 = con_blank(x1, b1);
      spazio_prima = b1.tutti >> 63;
      if ((d0 | d1) == 0) {
        std::memcpy(scritto, &y0, 8);
        std::memcpy(scritto + 8, &y1, 8);
        scritto += 16;
        continue;
      }
      scritto = scrivi_salvo(scritto, y0, d0);
      scritto = scrivi_salvo(scritto, y1, d1);
    }
    if (fine - p >= 8) {
      const std::uint64_t x = carica64(p);
      const BianchiOtto b = bianchi_di(x);
      scritto = scrivi_salvo(scritto, con_blank(x, b), doppi_di(b, spazio_prima << 7));
      spazio_prima = b.tutti >> 63;
      p += 8;
    }
  }
  // The last bytes one at a time, with no branch on them either (a branch
  // at every word's end would be mispredicted).
  for (; p < fine; ++p) {
    const unsigned byte = static_cast<unsigned char>(*p);
    const unsigned s = kTabella.spazio[byte];
    *scritto = static_cast<char>(byte ^ ((byte ^ ' ') & (0u - s)));
    scritto += 1u - (s & static_cast<unsigned>(spazio_prima));
    spazio_prima = s;
  }
  if (spazio_prima == 0) *scritto++ = ' ';
  pagina.resize(static_cast<std::size_t>(scritto - inizio));
}

namespace {

Arresto arresto_non_trovo(const std::string& file_name) {
  return Arresto{"Non trovo il file " + file_name + "\n", Seguito::leggi_carattere};
}

std::string_view leggi_o_arresta(const std::string& file_name, const std::optional<StatoFile>& svuotato) {
  const auto testo = lettore_pagine().leggi(file_name, svuotato);
  if (!testo) throw arresto_non_trovo(file_name);
  return *testo;
}

// The page text of the file; the file that `svuotato` describes reads as
// empty.
void testo_pagina_di(const std::string& file_name, std::string& pagina, const std::optional<StatoFile>& svuotato) {
  testo_pagina(leggi_o_arresta(file_name, svuotato), pagina);
  lettore_pagine().libera_se_grande();
}

}  // namespace

void testostringa(const std::string& file_name, std::string& pagina) {
  testo_pagina_di(file_name, pagina, std::nullopt);
}

void testostringa(const std::string& file_name, std::string& pagina, const FileScrittura& sito) {
  testo_pagina_di(file_name, pagina, sito.stato());
}

void leggi_pagina(const std::string& file_name, SpazioAllineato& byte) {
  if (!leggi_intero(file_name, byte)) throw arresto_non_trovo(file_name);
}
