#include "insieme_parole.hpp"

namespace {
constexpr int kBitIniziali = 10;
}

InsiemeParole::InsiemeParole()
    : tabella_(kBitIniziali), parole_(tabella_.size()), occupate_(tabella_.size() / 4 + 1) {}

std::size_t InsiemeParole::trova(std::string_view parola, std::uint64_t chiave, std::size_t i) const {
  return tabella_.sonda(chiave, i, [&](std::size_t j) { return parola_corta(chiave) || parole_[j] == parola; });
}

bool InsiemeParole::inserisci_oltre(std::string_view parola, std::uint64_t chiave, std::size_t i) {
  i = trova(parola, chiave, i);
  if (tabella_[i].chiave != 0) return false;
  tabella_[i].chiave = chiave;
  if (!parola_corta(chiave)) parole_[i] = parola;
  occupate_[usate_++] = i;
  return true;
}

void InsiemeParole::svuota() {
  for (std::size_t k = 0; k < usate_; ++k) tabella_[occupate_[k]].chiave = 0;
  usate_ = 0;
}

void InsiemeParole::ingrandisci(std::size_t necessarie) {
  std::size_t celle = tabella_.size();
  while (necessarie * 4 > celle) celle *= 2;
  std::vector<std::string_view> parole(celle);
  std::vector<std::size_t> occupate(celle / 4 + 1);
  std::size_t k = 0;
  tabella_.ingrandisci(celle, [&](std::size_t vecchia, std::size_t nuova) {
    parole[nuova] = parole_[vecchia];
    occupate[k++] = nuova;
  });
  assert(k == usate_);
  parole.swap(parole_);
  occupate.swap(occupate_);
}
