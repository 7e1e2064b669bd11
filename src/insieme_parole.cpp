#include "insieme_parole.hpp"

namespace {
constexpr std::size_t kCelleIniziali = 1024;
}

InsiemeParole::InsiemeParole() : celle_(kCelleIniziali), maschera_(kCelleIniziali - 1) {}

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
