#include "libre.hpp"

#include "byte_parola.hpp"
#include "memoria.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// ---------------------------------------------------------------------------
// Byte classes
// ---------------------------------------------------------------------------

struct TabellaByte {
  std::array<bool, 256> spazio{};
  std::array<bool, 256> delimitatore{};

  constexpr TabellaByte() {
    for (char c : std::string_view(" \t\n\v\f\r")) spazio[static_cast<unsigned char>(c)] = true;
    // The tokenizer's delimiter set: blank and ASCII punctuation, then the
    // Windows-1252 guillemets and right single quotation mark.
    for (char c : std::string_view(" .,;:?()!'_-^\"=+\xBB\xAB\x92")) {
      delimitatore[static_cast<unsigned char>(c)] = true;
    }
  }
};

constexpr TabellaByte kTabella;

inline bool spazio(char c) { return kTabella.spazio[static_cast<unsigned char>(c)]; }

// Calls `fai` with every word of `testo`, in order, until it returns false.
template <typename Funzione>
void per_ogni_parola(std::string_view testo, Funzione&& fai) {
  const char* p = testo.data();
  const char* const fine = p + testo.size();
  while (p < fine) {
    while (p < fine && spazio(*p)) ++p;
    if (p == fine) return;
    const char* const inizio = p;
    while (p < fine && !spazio(*p)) ++p;
    if (!fai(std::string_view(inizio, static_cast<std::size_t>(p - inizio)))) return;
  }
}

// Reads whole files into one buffer that keeps its size from file to file.
class LettoreFile {
 public:
  std::optional<std::string_view> leggi(const std::string& file_name) {
    FileAperto file = apri_in_lettura(file_name);
    if (!file) return std::nullopt;
    // Unbuffered: each fread below is one read of the file straight into
    // our buffer.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    std::size_t usati = 0;
    for (;;) {
      if (usati == buffer_.size()) buffer_.resize(std::max<std::size_t>(kMinimo, buffer_.size() * 2));
      const std::size_t chiesti = buffer_.size() - usati;
      const std::size_t letti = std::fread(buffer_.data() + usati, 1, chiesti, file.get());
      usati += letti;
      // fread reads until it has them all, so fewer bytes than asked
      // mean the end of the file or an error: asking again would cost one
      // more read call per file.
      if (letti < chiesti) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return std::string_view(buffer_.data(), usati);
  }

 private:
  static constexpr std::size_t kMinimo = 64 * 1024;
  std::vector<char> buffer_;
};

// One reader for the page loop's files: a page and the scratch file are
// read once per page, and their buffer is reused.
LettoreFile& lettore_pagine() {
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
  return conteggio;
}

// Writes a null view into the slots from `da` up to, not including, `a`.
void annulla(Lista& argv, std::int64_t da, std::int64_t a) {
  std::fill(argv.begin() + da, argv.begin() + a, std::string_view{});
}

// Keeps, in order, the first `num` entries, and their keys, for which
// `tieni(word, key)` is true.
template <typename Predicato>
std::int64_t compatta(Lista& argv, Chiavi& chiavi, std::int64_t num, Predicato&& tieni) {
  std::string_view* const parole = argv.data();
  std::uint64_t* const chiave_di = chiavi.data();
  std::size_t rimasti = 0;
  // Every entry is written at the end of what is kept, and counted only
  // when kept: no branch on the outcome, which is as good as random.
  for (std::size_t i = 0; i < static_cast<std::size_t>(num); ++i) {
    const std::string_view parola = parole[i];
    const std::uint64_t chiave = chiave_di[i];
    parole[rimasti] = parola;
    chiave_di[rimasti] = chiave;
    rimasti += tieni(parola, chiave) ? 1u : 0u;
  }
  annulla(argv, static_cast<std::int64_t>(rimasti), num);
  return static_cast<std::int64_t>(rimasti);
}

// The key of the token of `n` bytes at `inizio`, in a text that starts at
// `testo`. A short token is read with one 8-byte load that ends where it
// ends, which stays inside the text unless the token ends within its first
// 8 bytes; the bytes before the token are shifted out.
std::uint64_t chiave_token(const char* testo, const char* inizio, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    const auto fine = static_cast<std::size_t>(inizio - testo) + n;
    if (n <= InsiemeParole::kCorta && fine >= 8) {
      return InsiemeParole::chiave_corta(carica64(inizio + n - 8) >> (8 * (8 - n)), n);
    }
  }
  return InsiemeParole::chiave(std::string_view(inizio, n));
}

constexpr std::size_t kPrimaRegione = std::size_t{2} << 20;
constexpr std::size_t kRegioneMassima = std::size_t{64} << 20;

// Copies a short word with a few fixed-size moves instead of a library call.
void copia_byte(char* destinazione, const char* origine, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(destinazione, origine, 8);
    std::memcpy(destinazione + n - 8, origine + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(destinazione, origine, 4);
    std::memcpy(destinazione + n - 4, origine + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) destinazione[i] = origine[i];
  } else {
    std::memcpy(destinazione, origine, n);
  }
}

}  // namespace

bool is_white_space(unsigned char byte) { return kTabella.spazio[byte]; }
bool is_delimiter(unsigned char byte) { return kTabella.delimitatore[byte]; }

// ---------------------------------------------------------------------------
// Word files
// ---------------------------------------------------------------------------

LettoreParole::LettoreParole(std::FILE* file) : file_(file), buffer_(64 * 1024) {}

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
  return true;
}

bool FileScrittura::scrivi_e_chiudi(std::string_view testo) {
  const bool scritto = std::fwrite(testo.data(), 1, testo.size(), file_) == testo.size();
  const bool chiuso = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!scritto || !chiuso) return false;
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
  const auto timbro = file_stamp(file_name_);
  if (timbro && timbro_ && *timbro == *timbro_) return conteggio_;
  const auto conteggio = conta_o_segnala(file_name_);
  if (!conteggio) {
    timbro_.reset();
    return conteggio_ = 0;
  }
  // The stamp was taken before the reading: a change made during it shows
  // at the next count.
  timbro_ = timbro && stamp_is_settled(*timbro) ? timbro : std::nullopt;
  return conteggio_ = *conteggio;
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

std::string testo_pagina(std::string_view testo) {
  std::string pagina;
  testo_pagina(testo, pagina);
  return pagina;
}

void testo_pagina(std::string_view testo, std::string& pagina) {
  // Every word but the last is followed by at least one white-space byte,
  // so the page text is at most one byte longer than the file.
  pagina.resize(testo.size() + 1);
  char* const inizio = pagina.data();
  char* scritto = inizio;
  // One pass with no branch on the bytes (a branch at every word's end
  // would be mispredicted): a white-space byte is written as a blank, and
  // kept only when it follows a word byte.
  unsigned spazio_prima = 1;
  const auto passo = [&](char c) {
    const unsigned byte = static_cast<unsigned char>(c);
    const unsigned s = kTabella.spazio[byte];
    const unsigned maschera = 0u - s;
    *scritto = static_cast<char>(byte ^ ((byte ^ ' ') & maschera));
    scritto += 1u - (s & spazio_prima);
    spazio_prima = s;
  };
  // Most runs of eight bytes need no change: no white space but single
  // blanks, none of them after white space. Those are copied whole.
  constexpr std::uint64_t kUno = 0x0101010101010101ULL;
  constexpr std::uint64_t kBassi = 0x7f * kUno;
  constexpr std::uint64_t kAlti = 0x80 * kUno;
  const char* p = testo.data();
  const char* const fine = p + testo.size();
  for (; fine - p >= 8; p += 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t b = x ^ (0x20 * kUno);
    const std::uint64_t blank = ~(((b & kBassi) + kBassi) | b | kBassi);  // top bit of every blank
    // Top bit of every byte from 9 to 13: tab, line feed, vertical tab,
    // form feed, carriage return.
    const std::uint64_t bassi = x & kBassi;
    const std::uint64_t altri = ((127 + 14) * kUno - bassi) & ~x & (bassi + (127 - 8) * kUno) & kAlti;
    const std::uint64_t doppi = blank & ((blank << 8) | (spazio_prima != 0 ? 0x80u : 0u));
    if ((altri | doppi) == 0) {
      std::memcpy(scritto, p, 8);
      scritto += 8;
      spazio_prima = static_cast<unsigned>(blank >> 63);
    } else {
      for (int k = 0; k < 8; ++k) passo(p[k]);
    }
  }
  for (; p < fine; ++p) passo(*p);
  if (spazio_prima == 0) *scritto++ = ' ';
  pagina.resize(static_cast<std::size_t>(scritto - inizio));
}

std::string testostringa(const std::string& file_name) {
  std::string pagina;
  testostringa(file_name, pagina);
  return pagina;
}

namespace {

std::string_view leggi_o_arresta(const std::string& file_name) {
  const auto testo = lettore_pagine().leggi(file_name);
  if (!testo) throw Arresto{"Non trovo il file " + file_name + "\n", Seguito::leggi_carattere};
  return *testo;
}

}  // namespace

void testostringa(const std::string& file_name, std::string& pagina) {
  testo_pagina(leggi_o_arresta(file_name), pagina);
}

void leggi_pagina(const std::string& file_name, std::string& byte) { byte.assign(leggi_o_arresta(file_name)); }

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

Chiavi chiavi_di(const Lista& vet, std::int64_t num) {
  Chiavi chiavi(static_cast<std::size_t>(num));
  for (std::size_t i = 0; i < chiavi.size(); ++i) chiavi[i] = InsiemeParole::chiave(vet[i]);
  return chiavi;
}

std::int64_t taglia_token(std::string_view html, Lista& vet) {
  Chiavi chiavi;
  return taglia_token(html, vet, chiavi);
}

std::int64_t taglia_token(std::string_view html, Lista& vet, Chiavi& chiavi) {
  const char* p = html.data();
  const char* const fine = p + html.size();

  // The first token ends at a blank alone, so it keeps any punctuation.
  while (p < fine && *p == ' ') ++p;
  std::string_view primo;
  const bool c_e_primo = p < fine;
  if (c_e_primo) {
    const char* const inizio = p;
    while (p < fine && *p != ' ') ++p;
    primo = std::string_view(inizio, static_cast<std::size_t>(p - inizio));
  }
  // The rest in one pass with no branch on the bytes: a token starts where
  // a delimiter is followed by another byte, and ends at the next delimiter.
  // Each byte writes its position as a possible start (kept when it is one)
  // and as a possible end, so only whole tokens are kept.
  const std::size_t resto = static_cast<std::size_t>(fine - p);
  // Scratch space for the token edges, kept from page to page.
  thread_local std::vector<std::size_t> spazio_limiti;
  spazio_limiti.resize(resto + 2);
  std::size_t* const limiti = spazio_limiti.data();
  std::size_t n = 0;
  unsigned dentro = 0;  // 1 while inside a token
  for (std::size_t i = 0; i < resto; ++i) {
    const unsigned d = kTabella.delimitatore[static_cast<unsigned char>(p[i])];
    // Inside a token n is odd; an edge (start or end) bumps it.
    limiti[n] = i;
    const unsigned bordo = dentro ^ (d ^ 1u);
    n += bordo;
    dentro ^= bordo;
  }
  limiti[n] = resto;
  n += dentro;
  const std::size_t prima = c_e_primo ? 1 : 0;
  const std::size_t conteggio = prima + n / 2;
  // Resized, not emptied first: only slots past the old size are
  // constructed, and every slot up to the count is written below.
  vet.resize(conteggio + 1);
  chiavi.resize(conteggio);
  if (c_e_primo) {
    vet[0] = primo;
    chiavi[0] = InsiemeParole::chiave(primo);
  }
  for (std::size_t t = 0; t < n / 2; ++t) {
    const char* const inizio = p + limiti[2 * t];
    const std::size_t lunghezza = limiti[2 * t + 1] - limiti[2 * t];
    vet[prima + t] = std::string_view(inizio, lunghezza);
    chiavi[prima + t] = chiave_token(html.data(), inizio, lunghezza);
  }
  vet[conteggio] = std::string_view{};
  return static_cast<std::int64_t>(conteggio);
}

std::int64_t parser(Lista& vet, Chiavi& chiavi, std::string& html) {
  testostringa(kSito, html);
  return taglia_token(html, vet, chiavi);
}

std::int64_t parser(Lista& vet, std::string& html) {
  Chiavi chiavi;
  return parser(vet, chiavi, html);
}

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------

std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop, Chiavi& chiavi) {
  if (stop.size() == 0) return num;
  return compatta(argv, chiavi, num,
                  [&](std::string_view parola, std::uint64_t chiave) { return !stop.contiene(parola, chiave); });
}

std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop) {
  Chiavi chiavi = chiavi_di(argv, num);
  return filtra_parole_vuote(argv, num, stop, chiavi);
}

InsiemeParole insieme_parole_vuote(std::string_view testo) {
  InsiemeParole parole;
  per_ogni_parola(testo, [&](std::string_view parola) {
    parole.inserisci(parola);
    return true;
  });
  // Looked up for every token and never filled again: kept sparser still,
  // so that a word that is not there nearly always finds its first cell free.
  parole.riserva(3 * parole.size());
  return parole;
}

Dizionario::Dizionario(std::string file_name) : file_name_(std::move(file_name)) {}

std::shared_ptr<const ParoleVuote> Dizionario::attuali() {
  const auto timbro = file_stamp(file_name_);
  if (timbro && timbro_ && *timbro == *timbro_) return vuote_;
  auto testo = leggi_file(file_name_);
  if (!testo) throw Arresto{"Non trovo il file dizionario.txt.\n", Seguito::leggi_carattere};
  // A new reading, never the old one changed: a page still being filtered
  // on the archiver's thread keeps the words it was read with.
  vuote_ = std::make_shared<const ParoleVuote>(std::move(*testo));
  timbro_ = timbro && stamp_is_settled(*timbro) ? timbro : std::nullopt;
  return vuote_;
}

std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario, Chiavi& chiavi) {
  return filtra_parole_vuote(argv, num, dizionario.parole(), chiavi);
}

std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario) {
  Chiavi chiavi = chiavi_di(argv, num);
  return make_dictionary(argv, num, dizionario, chiavi);
}

std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti, Chiavi& chiavi) {
  visti.svuota();
  std::int64_t rimasti;
  {
    InsiemeParole::Inserimenti inserisci(visti, static_cast<std::size_t>(num));
    rimasti = compatta(argv, chiavi, num,
                       [&](std::string_view parola, std::uint64_t chiave) { return inserisci(parola, chiave); });
  }
  visti.svuota();
  return rimasti;
}

std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti) {
  Chiavi chiavi = chiavi_di(argv, num);
  return confronta(argv, num, visti, chiavi);
}

// ---------------------------------------------------------------------------
// Index
// ---------------------------------------------------------------------------

std::string_view parola_di(const elemento& nodo) {
  const char* fine = nodo.parola;
  while (*fine != ' ') ++fine;
  return {nodo.parola, static_cast<std::size_t>(fine - nodo.parola)};
}

namespace {

// The sum of the low seven bits of the eight bytes of `v`.
constexpr std::uint64_t somma_bassi(std::uint64_t v) {
  constexpr std::uint64_t kPari = 0x00FF00FF00FF00FFULL;
  v &= 0x7F7F7F7F7F7F7F7FULL;
  v = (v & kPari) + ((v >> 8) & kPari);  // four sums of two bytes, each below 256
  return (v * 0x0001000100010001ULL) >> 48;
}

}  // namespace

int sum_of_ascii(std::string_view buff) {
  const char* p = buff.data();
  const std::size_t n = buff.size();
  std::uint64_t ascii_sum = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; the last, partial group is loaded ending at the
    // word's end and the bytes already counted are shifted out.
    if (n <= 8) return static_cast<int>(somma_bassi(byte_corti(p, n)) % kSecchi);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) ascii_sum += somma_bassi(carica64(p + i));
    if (i < n) ascii_sum += somma_bassi(carica64(p + n - 8) >> (8 * (8 - (n - i))));
  } else {
    for (char c : buff) ascii_sum += static_cast<unsigned char>(c) & 0x7Fu;
  }
  return static_cast<int>(ascii_sum % kSecchi);
}

int secchio(std::string_view parola, std::uint64_t chiave) {
  if (!InsiemeParole::corta(chiave)) return sum_of_ascii(parola);
  // The word's bytes, without the length in the top byte.
  return static_cast<int>(somma_bassi(chiave & ~(std::uint64_t{0xFF} << 56)) % kSecchi);
}

Arena::~Arena() {
  for (const Regione& regione : regioni_) free_region(regione.inizio, regione.byte);
}

char* Arena::prendi(std::size_t byte, std::size_t allineamento) {
  const std::size_t scarto = (0 - reinterpret_cast<std::uintptr_t>(libero_)) & (allineamento - 1);
  if (rimasti_ < scarto || rimasti_ - scarto < byte) {
    prossima_ = prossima_ == 0 ? kPrimaRegione : std::min(prossima_ * 2, kRegioneMassima);
    const std::size_t dimensione = std::max(prossima_, byte);
    regioni_.reserve(regioni_.size() + 1);
    libero_ = static_cast<char*>(allocate_region(dimensione + margine_));
    regioni_.push_back({libero_, dimensione + margine_});
    rimasti_ = dimensione;
    return prendi(byte, allineamento);
  }
  char* const preso = libero_ + scarto;
  libero_ = preso + byte;
  rimasti_ -= scarto + byte;
  return preso;
}

elemento* Archivio::nuovo_nodo() {
  ++nodi_;
  return new (nodi_memoria_.prendi(sizeof(elemento), alignof(elemento))) elemento;
}

const char* Archivio::copia_parola(std::string_view parola) {
  char* const destinazione = testo_.prendi(parola.size() + 1, 1);
  copia_byte(destinazione, parola.data(), parola.size());
  destinazione[parola.size()] = ' ';
  byte_parole_ += parola.size();
  return destinazione;
}

const char* Archivio::copia_parola_corta(std::uint64_t chiave, std::size_t n) {
  char* const destinazione = testo_.prendi(n + 1, 1);
  if constexpr (std::endian::native == std::endian::little) {
    // The key holds the bytes in memory order; what lands past the word is
    // overwritten by the blank and by the next word, or falls in the
    // store's margin.
    std::memcpy(destinazione, &chiave, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) destinazione[i] = static_cast<char>(chiave >> (8 * i));
  }
  destinazione[n] = ' ';
  byte_parole_ += n;
  return destinazione;
}

namespace {

// aggiungiContatto for a word whose key is `chiave`.
elemento* aggiungiContatto(Archivio& archivio, elemento* p, std::int64_t a, std::string_view arg,
                           std::uint64_t chiave) {
  elemento* nodo = archivio.nuovo_nodo();
  nodo->inf = a;
  nodo->parola = InsiemeParole::corta(chiave) ? archivio.copia_parola_corta(chiave, arg.size())
                                              : archivio.copia_parola(arg);
  nodo->pun = p;
  return nodo;
}

}  // namespace

elemento* aggiungiContatto(Archivio& archivio, elemento* p, std::int64_t a, std::string_view arg) {
  return aggiungiContatto(archivio, p, a, arg, InsiemeParole::chiave(arg));
}

void archivia_pagina(Indice& indice, const Lista& argv, const Chiavi& chiavi, std::int64_t pagina) {
  for (std::size_t y = 0; argv[y].data() != nullptr; ++y) {
    elemento*& testa = indice.lista[static_cast<std::size_t>(secchio(argv[y], chiavi[y]))];
    testa = aggiungiContatto(indice.archivio, testa, pagina, argv[y], chiavi[y]);
  }
}

void archivia_pagina(Indice& indice, const Lista& argv, std::int64_t pagina) {
  std::int64_t num = 0;
  while (argv[static_cast<std::size_t>(num)].data() != nullptr) ++num;
  archivia_pagina(indice, argv, chiavi_di(argv, num), pagina);
}

void ricercaContatto(const elemento* p, std::string_view q, const NomePagina& nome, std::string& uscita) {
  std::int64_t i = 0;
  for (; p != nullptr; p = p->pun) {
    const std::string_view parola = parola_di(*p);
    if (parola != q) continue;
    uscita += "Nella pagina ";
    uscita += nome(p->inf);
    uscita += " abbiamo ";
    uscita += parola;
    uscita += '\n';
    ++i;
  }
  if (i == 0) {
    uscita += "La parola \"";
    uscita += q;
    uscita += "\" non compare in nessuna pagina";
  }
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
