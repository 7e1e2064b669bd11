#include "insieme_parole.hpp"

namespace {
constexpr int kBitIniziali = 10;
}

InsiemeParole::InsiemeParole()
    : chiavi_(std::size_t{1} << kBitIniziali),
      parole_(chiavi_.size()),
      occupate_(chiavi_.size() / 4 + 1),
      maschera_(chiavi_.size() - 1),
      spostamento_(64 - kBitIniziali) {}

std::size_t InsiemeParole::trova(std::string_view parola, std::uint64_t chiave, std::size_t i) const {
  for (;; i = (i + 1) & maschera_) {
    const std::uint64_t cella = chiavi_[i];
    if (cella == 0) return i;
    if (cella == chiave && (parola_corta(chiave) || parole_[i] == parola)) return i;
  }
}

bool InsiemeParole::inserisci_oltre(std::string_view parola, std::uint64_t chiave, std::size_t i) {
  i = trova(parola, chiave, i);
  if (chiavi_[i] != 0) return false;
  chiavi_[i] = chiave;
  if (!parola_corta(chiave)) parole_[i] = parola;
  occupate_[usate_++] = i;
  return true;
}

void InsiemeParole::svuota() {
  for (std::size_t k = 0; k < usate_; ++k) chiavi_[occupate_[k]] = 0;
  usate_ = 0;
}

void InsiemeParole::ingrandisci(std::size_t necessarie) {
  std::size_t celle = chiavi_.size();
  int spostamento = spostamento_;
  while (necessarie * 4 > celle) {
    celle *= 2;
    --spostamento;
  }
  std::vector<std::uint64_t> chiavi(celle);
  std::vector<std::string_view> parole(celle);
  std::vector<std::size_t> occupate(celle / 4 + 1);
  chiavi.swap(chiavi_);
  parole.swap(parole_);
  occupate.swap(occupate_);
  maschera_ = celle - 1;
  spostamento_ = spostamento;
  // The keys in the set are all different: each goes to the first free cell
  // of its probe.
  for (std::size_t k = 0; k < usate_; ++k) {
    const std::size_t vecchia = occupate[k];
    std::size_t i = posto(chiavi[vecchia]);
    while (chiavi_[i] != 0) i = (i + 1) & maschera_;
    chiavi_[i] = chiavi[vecchia];
    parole_[i] = parole[vecchia];
    occupate_[k] = i;
  }
}
