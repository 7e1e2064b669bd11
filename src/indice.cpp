#include "indice.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

#include "byte_parola.hpp"
#include "classi_byte.hpp"
#include "insieme_parole.hpp"
#include "memoria.hpp"

namespace {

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

// The sum of the low seven bits of the eight bytes of `v`.
constexpr std::uint64_t somma_bassi(std::uint64_t v) {
  constexpr std::uint64_t kPari = 0x00FF00FF00FF00FFULL;
  v &= 0x7F7F7F7F7F7F7F7FULL;
  v = (v & kPari) + ((v >> 8) & kPari);  // four sums of two bytes, each below 256
  return (v * 0x0001000100010001ULL) >> 48;
}

}  // namespace

std::string_view parola_di(const elemento& nodo) {
  const char* fine = nodo.parola;
  while (*fine != ' ') ++fine;
  return {nodo.parola, static_cast<std::size_t>(fine - nodo.parola)};
}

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

Arena::Regione Arena::mappa(std::size_t byte) {
  regioni_.reserve(regioni_.size() + 1);
  const Regione regione{static_cast<char*>(allocate_region(byte + margine_)), byte + margine_};
  regioni_.push_back(regione);
  return regione;
}

void Arena::nuova_regione(std::size_t byte) {
  prossima_ = prossima_ == 0 ? kPrimaRegione : std::min(prossima_ * 2, kRegioneMassima);
  const Regione regione = mappa(std::max(prossima_, byte));
  libero_ = regione.inizio;
  rimasti_ = regione.byte - margine_;
}

char* Arena::prendi(std::size_t byte, std::size_t allineamento) {
  assert(std::has_single_bit(allineamento));
  const std::size_t scarto = (0 - reinterpret_cast<std::uintptr_t>(libero_)) & (allineamento - 1);
  if (rimasti_ < scarto || rimasti_ - scarto < byte) {
    nuova_regione(byte);
    return prendi(byte, allineamento);
  }
  char* const preso = libero_ + scarto;
  libero_ = preso + byte;
  rimasti_ -= scarto + byte;
  return preso;
}

namespace {

// Whether the blank-terminated copy `copia` holds the bytes of `parola`: no
// word holds a blank, so the first byte that differs ends the compare
// within the copy.
bool stessa_parola(const char* copia, std::string_view parola) {
  for (std::size_t i = 0; i < parola.size(); ++i) {
    if (copia[i] != parola[i]) return false;
  }
  return copia[parola.size()] == ' ';
}

}  // namespace

const char* ParoleTenute::trova(std::string_view parola, std::uint64_t chiave) const {
  if (celle_.empty()) return nullptr;
  const std::size_t maschera = celle_.size() - 1;
  const bool corta = InsiemeParole::corta(chiave);
  for (std::size_t i = primo(chiave);; i = (i + 1) & maschera) {
    const Cella& cella = celle_[i];
    if (cella.chiave == 0) return nullptr;
    // A short word is its key; a long one shares its key with another
    // only by a hash collision, settled by the bytes.
    if (cella.chiave == chiave && (corta || stessa_parola(cella.copia, parola))) return cella.copia;
  }
}

void ParoleTenute::aggiungi(std::uint64_t chiave, const char* copia) {
  if ((usate_ + 1) * 2 > celle_.size()) ingrandisci();
  const std::size_t maschera = celle_.size() - 1;
  std::size_t i = primo(chiave);
  while (celle_[i].chiave != 0) i = (i + 1) & maschera;
  celle_[i] = {chiave, copia};
  ++usate_;
}

void ParoleTenute::ingrandisci() {
  std::vector<Cella> vecchie(celle_.empty() ? 64 : celle_.size() * 2);
  vecchie.swap(celle_);
  spostamento_ = 64 - std::countr_zero(celle_.size());
  const std::size_t maschera = celle_.size() - 1;
  for (const Cella& cella : vecchie) {
    if (cella.chiave == 0) continue;
    std::size_t i = primo(cella.chiave);
    while (celle_[i].chiave != 0) i = (i + 1) & maschera;
    celle_[i] = cella;
  }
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
  assert(n <= InsiemeParole::kCorta);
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

const char* Archivio::parola_tenuta(std::string_view parola, std::uint64_t chiave) {
  if (const char* copia = tenute_.trova(parola, chiave)) return copia;
  const char* copia = InsiemeParole::corta(chiave) ? copia_parola_corta(chiave, parola.size()) : copia_parola(parola);
  tenute_.aggiungi(chiave, copia);
  return copia;
}

Archivio& Indice::archivio_numero(std::size_t i) {
  if (i == 0) return archivio;
  while (altri_archivi.size() < i) altri_archivi.push_back(std::make_unique<Archivio>());
  return *altri_archivi[i - 1];
}

namespace {

// aggiungiContatto for a word whose key is `chiave`.
elemento* aggiungiContatto(Archivio& archivio, elemento* p, std::int64_t a, std::string_view arg,
                           std::uint64_t chiave) {
  const char* parola = archivio.parola_tenuta(arg, chiave);
  elemento* nodo = archivio.nuovo_nodo();
  nodo->inf = a;
  nodo->parola = parola;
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

void archivia_posti(Teste& lista, Archivio& archivio, const Lista& argv, const Chiavi& chiavi,
                    const std::uint8_t* secchi, const std::uint32_t* posti, std::size_t n, std::int64_t pagina) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t y = posti[i];
    elemento*& testa = lista[secchi[y]];
    testa = aggiungiContatto(archivio, testa, pagina, argv[y], chiavi[y]);
  }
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
