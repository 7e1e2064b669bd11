// InsiemeParole: a set of words compared byte for byte, for the filters.
//
// Open addressing with linear probing over power-of-two tables: the table of
// short words kept at most a quarter full, so that nearly every lookup ends
// at its first cell, the table of longer words at most half full. It holds
// views, not copies: the bytes must outlive the set's use of them. `svuota`
// costs as much as the words inserted since the last one, not the table's
// size, so one set serves page after page.
//
// Lookups run once or twice for every token of every page, so the hash and
// the probe are inline. Most words are short: one of up to 7 bytes is packed
// with its length into one 64-bit key, which is the word exactly, so those
// live in a table of plain keys, found with one multiply, one load and one
// compare. Longer words go to a table of views, hashed and compared with a
// few fixed-size loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "byte_parola.hpp"

class InsiemeParole {
 public:
  InsiemeParole();

  // Adds `parola`; true when it was not there yet.
  bool inserisci(std::string_view parola) {
    if (parola.size() <= kCorta) {
      const std::uint64_t chiave = chiave_corta(parola);
      const std::size_t i = trova_corta(chiave);
      if (corte_[i] == chiave) return false;
      aggiungi_corta(i, chiave);
      return true;
    }
    const std::uint64_t h = hash(parola);
    const std::size_t i = trova(parola, h);
    if (celle_[i].parola.data() != nullptr) return false;
    aggiungi(i, parola, h);
    return true;
  }

  bool contiene(std::string_view parola) const {
    if (parola.size() <= kCorta) {
      const std::uint64_t chiave = chiave_corta(parola);
      return corte_[trova_corta(chiave)] == chiave;
    }
    return celle_[trova(parola, hash(parola))].parola.data() != nullptr;
  }

  void svuota();
  std::size_t size() const { return occupate_.size() + occupate_corte_.size(); }

  static std::uint64_t hash(std::string_view parola) {
    constexpr std::uint64_t kPrimo = 0x9e3779b97f4a7c15ULL;
    const char* p = parola.data();
    const std::size_t n = parola.size();
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (n >= 8) {
      // Two loads that may overlap cover up to 16 bytes; a longer word
      // folds in its middle too.
      a = carica64(p);
      b = carica64(p + n - 8);
      for (std::size_t i = 8; i + 8 < n; i += 8) a = (a ^ carica64(p + i)) * kPrimo + (a >> 29);
    } else if (n >= 4) {
      a = carica32(p);
      b = carica32(p + n - 4);
    } else if (n > 0) {
      a = byte(p, 0) | byte(p, n / 2) << 8 | byte(p, n - 1) << 16;
    }
    return mescola((a ^ n) * kPrimo ^ mescola(b + n));
  }

 private:
  static constexpr std::size_t kCorta = 7;

  // The bytes of a word of up to 7 bytes, and its length in the top byte:
  // never 0, and equal for two words only when they are equal.
  static std::uint64_t chiave_corta(std::string_view parola) {
    return byte_corti(parola.data(), parola.size()) | (static_cast<std::uint64_t>(parola.size()) + 1) << 56;
  }

  std::size_t trova_corta(std::uint64_t chiave) const {
    std::size_t i = static_cast<std::size_t>((chiave * 0x9e3779b97f4a7c15ULL) >> spostamento_corte_);
    while (corte_[i] != 0 && corte_[i] != chiave) i = (i + 1) & maschera_corte_;
    return i;
  }

  struct Cella {
    std::uint64_t hash = 0;
    std::string_view parola;  // null data(): the cell is free
  };

  static std::uint64_t byte(const char* p, std::size_t i) { return static_cast<unsigned char>(p[i]); }
  static std::uint64_t mescola(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
  }

  // Byte equality of two words of the same length `n`.
  static bool stessi_byte(const char* x, const char* y, std::size_t n) {
    if (n > 16) return std::memcmp(x, y, n) == 0;
    if (n >= 8) return carica64(x) == carica64(y) && carica64(x + n - 8) == carica64(y + n - 8);
    if (n >= 4) return carica32(x) == carica32(y) && carica32(x + n - 4) == carica32(y + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
      if (x[i] != y[i]) return false;
    }
    return true;
  }

  std::size_t trova(std::string_view parola, std::uint64_t h) const {
    std::size_t i = h & maschera_;
    for (;;) {
      const Cella& cella = celle_[i];
      if (cella.parola.data() == nullptr) return i;
      if (cella.hash == h && cella.parola.size() == parola.size() &&
          stessi_byte(cella.parola.data(), parola.data(), parola.size())) {
        return i;
      }
      i = (i + 1) & maschera_;
    }
  }

  void aggiungi(std::size_t i, std::string_view parola, std::uint64_t h);
  void aggiungi_corta(std::size_t i, std::uint64_t chiave);
  void ingrandisci();
  void ingrandisci_corte();

  std::vector<Cella> celle_;
  std::vector<std::size_t> occupate_;  // the cells in use, for svuota
  std::size_t maschera_;
  std::vector<std::uint64_t> corte_;  // 0: free
  std::vector<std::size_t> occupate_corte_;
  std::size_t maschera_corte_;
  int spostamento_corte_;  // 64 - log2 of the table's size
};
