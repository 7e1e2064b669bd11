#include "insieme_parole.hpp"

#include <cstring>

namespace {
constexpr std::size_t kCelleIniziali = 1024;
}

InsiemeParole::InsiemeParole() : celle_(kCelleIniziali), maschera_(kCelleIniziali - 1) {}

// FNV-1a over eight bytes at a time, then a final mix: words are short, and
// most of the cost is in the first few bytes.
std::uint64_t InsiemeParole::hash(std::string_view parola) {
  constexpr std::uint64_t kPrimo = 0x100000001b3ULL;
  std::uint64_t h = 0xcbf29ce484222325ULL ^ parola.size();
  const char* p = parola.data();
  std::size_t resto = parola.size();
  while (resto >= 8) {
    std::uint64_t blocco;
    std::memcpy(&blocco, p, 8);
    h = (h ^ blocco) * kPrimo;
    h ^= h >> 29;
    p += 8;
    resto -= 8;
  }
  if (resto > 0) {
    std::uint64_t blocco = 0;
    std::memcpy(&blocco, p, resto);
    h = (h ^ blocco) * kPrimo;
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ULL;
  h ^= h >> 32;
  return h;
}

std::size_t InsiemeParole::trova(std::string_view parola, std::uint64_t h) const {
  std::size_t i = h & maschera_;
  while (celle_[i].parola.data() != nullptr &&
         !(celle_[i].hash == h && celle_[i].parola == parola)) {
    i = (i + 1) & maschera_;
  }
  return i;
}

bool InsiemeParole::contiene(std::string_view parola) const {
  return celle_[trova(parola, hash(parola))].parola.data() != nullptr;
}

bool InsiemeParole::inserisci(std::string_view parola) {
  const std::uint64_t h = hash(parola);
  std::size_t i = trova(parola, h);
  if (celle_[i].parola.data() != nullptr) return false;
  if ((occupate_.size() + 1) * 2 > celle_.size()) {
    ingrandisci();
    i = trova(parola, h);
  }
  // A word is never empty, but its view may be: keep a non-null data() so
  // the cell reads as taken.
  celle_[i] = {h, parola.data() != nullptr ? parola : std::string_view("", 0)};
  occupate_.push_back(i);
  return true;
}

void InsiemeParole::svuota() {
  for (std::size_t i : occupate_) celle_[i] = Cella{};
  occupate_.clear();
}

void InsiemeParole::ingrandisci() {
  std::vector<Cella> vecchie(celle_.size() * 2);
  vecchie.swap(celle_);
  maschera_ = celle_.size() - 1;
  occupate_.clear();
  for (const Cella& cella : vecchie) {
    if (cella.parola.data() == nullptr) continue;
    const std::size_t i = trova(cella.parola, cella.hash);
    celle_[i] = cella;
    occupate_.push_back(i);
  }
}
