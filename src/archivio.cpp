#include "archivio.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

#include "chiave_parola.hpp"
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

}  // namespace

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

std::uint32_t ParoleTenute::trova(std::string_view parola, std::uint64_t chiave) const {
  if (tabella_.empty()) return kNessuna;
  const bool corta = parola_corta(chiave);
  // A short word is its key; a long one shares its key with another only
  // by a hash collision, settled by the bytes.
  const std::size_t i = tabella_.sonda(chiave, tabella_.primo(chiave), [&](std::size_t j) {
    return corta || stessa_parola(copie_[tabella_[j].numero], parola);
  });
  return tabella_[i].chiave != 0 ? tabella_[i].numero : kNessuna;
}

std::uint32_t ParoleTenute::aggiungi(std::uint64_t chiave, const char* copia) {
  if (copie_.size() >= kNessuna) throw std::bad_alloc();
  if ((copie_.size() + 1) * 2 > tabella_.size()) {
    tabella_.ingrandisci(tabella_.empty() ? 64 : tabella_.size() * 2, [](std::size_t, std::size_t) {});
  }
  // Not held yet: its place is the free cell that ends its probe.
  const std::size_t i = tabella_.sonda(chiave, tabella_.primo(chiave), [](std::size_t) { return false; });
  const auto numero = static_cast<std::uint32_t>(copie_.size());
  copie_.push_back(copia);
  tabella_[i] = {chiave, numero};
  return numero;
}

Archivio::~Archivio() {
  for (elemento* segmento : segmenti_) free_region(segmento, kByteSegmento);
}

void Archivio::aggiungi_segmento() {
  segmenti_.reserve(segmenti_.size() + 1);
  segmenti_.push_back(static_cast<elemento*>(allocate_region(kByteSegmento)));
}

void Archivio::nuovo_blocco(Blocco& blocco) {
  if (prossimo_blocco_ + kNodiBlocco > std::uint64_t{kNodiMassimi} + 1) throw std::bad_alloc();
  // Blocks are handed out in order and never straddle two segments.
  if ((prossimo_blocco_ >> kBitSegmento) == segmenti_.size()) aggiungi_segmento();
  blocco.inizio = prossimo_blocco_;
  blocco.libero = prossimo_blocco_ + kNodiBlocco;
  prossimo_blocco_ += kNodiBlocco;
}

std::uint32_t Archivio::nuovo_nodo(std::size_t catena) {
  assert(catena < kSecchi);
  if (nodi_ >= nodi_massimi_) throw std::bad_alloc();
  Blocco& blocco = blocchi_[catena];
  if (blocco.libero == blocco.inizio) nuovo_blocco(blocco);
  ++nodi_;
  return static_cast<std::uint32_t>(--blocco.libero);
}

const char* Archivio::copia_parola(std::string_view parola) {
  char* const destinazione = testo_.prendi(parola.size() + 1, 1);
  copia_byte(destinazione, parola.data(), parola.size());
  destinazione[parola.size()] = ' ';
  byte_parole_ += parola.size();
  return destinazione;
}

const char* Archivio::copia_parola_corta(std::uint64_t chiave, std::size_t n) {
  assert(n <= kParolaCorta);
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

std::uint32_t Archivio::parola_tenuta(std::string_view parola, std::uint64_t chiave) {
  const std::uint32_t numero = tenute_.trova(parola, chiave);
  if (numero != ParoleTenute::kNessuna) return numero;
  const char* copia = parola_corta(chiave) ? copia_parola_corta(chiave, parola.size()) : copia_parola(parola);
  return tenute_.aggiungi(chiave, copia);
}

std::uint32_t Archivio::numero_parola(std::string_view parola, std::uint64_t chiave) const {
  // A word with a blank was never filed, and its bytes would run past a
  // copy's end.
  if (parola.find(' ') != std::string_view::npos) return ParoleTenute::kNessuna;
  return tenute_.trova(parola, chiave);
}
