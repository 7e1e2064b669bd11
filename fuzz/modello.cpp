#include "modello.hpp"

namespace modello {

namespace {

// In the order the tokenizer stores them; the order has no effect.
constexpr std::string_view kDelimitatori = " .,;:?()!'\xBB\xAB_-^\"=+\x92";

bool delimitatore(char byte) { return kDelimitatori.find(byte) != std::string_view::npos; }

// Removes the entry at `p`: every later entry moves down one place.
void togli(Parole& lista, std::size_t p) {
  for (std::size_t k = p; k + 1 < lista.size(); ++k) lista[k] = lista[k + 1];
  lista.pop_back();
}

}  // namespace

bool bianco(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

Parole parole(std::string_view testo) {
  Parole risultato;
  std::size_t i = 0;
  for (;;) {
    while (i < testo.size() && bianco(static_cast<unsigned char>(testo[i]))) ++i;
    if (i == testo.size()) return risultato;
    std::size_t j = i;
    while (j < testo.size() && !bianco(static_cast<unsigned char>(testo[j]))) ++j;
    risultato.emplace_back(testo.substr(i, j - i));
    i = j;
  }
}

std::string testo_pagina(std::string_view testo) {
  std::string pagina;
  for (const std::string& parola : parole(testo)) pagina += parola + ' ';
  return pagina;
}

Parole token(std::string_view pagina) {
  Parole risultato;
  std::size_t i = 0;
  while (i < pagina.size() && pagina[i] == ' ') ++i;
  if (i == pagina.size()) return risultato;
  std::size_t j = i;
  while (j < pagina.size() && pagina[j] != ' ') ++j;
  risultato.emplace_back(pagina.substr(i, j - i));
  i = j;
  for (;;) {
    while (i < pagina.size() && delimitatore(pagina[i])) ++i;
    if (i == pagina.size()) return risultato;
    j = i;
    while (j < pagina.size() && !delimitatore(pagina[j])) ++j;
    risultato.emplace_back(pagina.substr(i, j - i));
    i = j;
  }
}

Parole senza_stop(Parole lista, const Parole& stop) {
  for (const std::string& parola_vuota : stop) {
    std::size_t p = 0;
    while (p < lista.size()) {
      if (lista[p] == parola_vuota) {
        togli(lista, p);
      } else {
        ++p;
      }
    }
  }
  return lista;
}

Parole senza_doppioni(Parole lista) {
  for (std::size_t i = 0; i < lista.size(); ++i) {
    std::size_t l = 0;
    while (l < lista.size()) {
      if (l != i && lista[l] == lista[i]) {
        togli(lista, l);
      } else {
        ++l;
      }
    }
  }
  return lista;
}

int secchio(std::string_view parola) {
  long somma = 0;
  for (char c : parola) somma += static_cast<unsigned char>(c) % 128;
  return static_cast<int>(somma % 53);
}

std::vector<Catena> indice(const std::vector<Parole>& filtrate) {
  std::vector<Catena> catene(53);
  for (std::size_t k = 0; k < filtrate.size(); ++k) {
    for (const std::string& parola : filtrate[k]) {
      Catena& catena = catene[static_cast<std::size_t>(secchio(parola))];
      catena.insert(catena.begin(), Nodo{static_cast<std::int64_t>(k + 1), parola});
    }
  }
  return catene;
}

}  // namespace modello
