#include "insieme_parole.hpp"

namespace {
constexpr std::size_t kCelleIniziali = 1024;
constexpr int kBitCorteIniziali = 10;
}

InsiemeParole::InsiemeParole()
    : celle_(kCelleIniziali),
      maschera_(kCelleIniziali - 1),
      corte_(std::size_t{1} << kBitCorteIniziali),
      maschera_corte_((std::size_t{1} << kBitCorteIniziali) - 1),
      spostamento_corte_(64 - kBitCorteIniziali) {}

void InsiemeParole::aggiungi_corta(std::size_t i, std::uint64_t chiave) {
  // Most tokens are short words: a sparser table for them pays in probes.
  if ((occupate_corte_.size() + 1) * 4 > corte_.size()) {
    ingrandisci_corte();
    i = trova_corta(chiave);
  }
  corte_[i] = chiave;
  occupate_corte_.push_back(i);
}

void InsiemeParole::ingrandisci_corte() {
  std::vector<std::uint64_t> vecchie(corte_.size() * 2);
  vecchie.swap(corte_);
  maschera_corte_ = corte_.size() - 1;
  --spostamento_corte_;
  occupate_corte_.clear();
  for (const std::uint64_t chiave : vecchie) {
    if (chiave == 0) continue;
    const std::size_t i = trova_corta(chiave);
    corte_[i] = chiave;
    occupate_corte_.push_back(i);
  }
}

void InsiemeParole::aggiungi(std::size_t i, std::string_view parola, std::uint64_t h) {
  if ((occupate_.size() + 1) * 2 > celle_.size()) {
    ingrandisci();
    i = trova(parola, h);
  }
  // A word is never empty, but its view may be: keep a non-null data() so
  // the cell reads as taken.
  celle_[i] = {h, parola.data() != nullptr ? parola : std::string_view("", 0)};
  occupate_.push_back(i);
}

void InsiemeParole::svuota() {
  for (std::size_t i : occupate_) celle_[i] = Cella{};
  occupate_.clear();
  for (std::size_t i : occupate_corte_) corte_[i] = 0;
  occupate_corte_.clear();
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
