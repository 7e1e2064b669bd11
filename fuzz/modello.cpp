/*
 * Answers each question about pages, tokens and chains by plain scanning and copying, favouring
 * directness over speed. A page's bytes become words, then a text with one blank after each word;
 * token cuts that text, the two filters thin the list, and indice files what is left under the
 * bucket secchio gives. The filters work on lists passed by value, so a caller can still compare
 * with the list before the step. Case folding stands beside this path and keeps the one piece of
 * lasting state, a constant table built on first use.
 */
#include "modello.hpp"

#include <functional>
#include <map>

namespace modello {

namespace {

// In the order the tokenizer stores them; the order has no effect.
constexpr std::string_view kDelimitatori = " .,;:?()!'\xBB\xAB_-^\"=+\x92";

// The view ends before the literal's closing zero, so a zero byte is an ordinary word byte.
bool delimitatore(char byte) { return kDelimitatori.find(byte) != std::string_view::npos; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view dopo_il_bom(std::string_view testo) {
  // compare clips at the end of the text, so one shorter than three bytes is returned whole.
  return testo.compare(0, kBom.size(), kBom) == 0 ? testo.substr(kBom.size()) : testo;
}

// The length of the UTF-8 text's delimiter that starts at `i`, 0 for none.
std::size_t delimitatore_utf8(std::string_view pagina, std::size_t i) {
  // A lone 0xAB, 0xBB or 0x92 must not cut here, since it may be the second byte of a letter: ë is
  // C3 AB. A sequence cut short by the end of the page is no delimiter either.
  for (const std::string_view sequenza : {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x99"}) {
    if (pagina.compare(i, sequenza.size(), sequenza) == 0) return sequenza.size();
  }
  return std::string_view(" .,;:?()!'_-^\"=+").find(pagina[i]) != std::string_view::npos ? 1 : 0;
}

// A code point below U+0800 in UTF-8.
std::string in_utf8(unsigned punto) {
  if (punto < 0x80) return std::string(1, static_cast<char>(punto));
  // For 0xE0 the bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x20 = 0xA0.
  return {static_cast<char>(0xC0 | (punto >> 6)), static_cast<char>(0x80 | (punto & 0x3F))};
}

// Each capital's code point and its small letter's.
std::map<unsigned, unsigned> coppie_maiuscole() {
  // These four pairs are not 32 apart, so the loops below cannot produce them.
  std::map<unsigned, unsigned> coppie = {{0x160, 0x161}, {0x152, 0x153}, {0x17D, 0x17E}, {0x178, 0xFF}};
  for (unsigned c = 'A'; c <= 'Z'; ++c) coppie[c] = c + 32;
  for (unsigned c = 0xC0; c <= 0xDE; ++c) {
    // Without this exception × would fold to ÷, 0xF7.
    if (c != 0xD7) coppie[c] = c + 32;
  }
  return coppie;
}

// The Windows-1252 byte of each of those code points.
unsigned byte_1252(unsigned punto) {
  switch (punto) {
    case 0x160: return 0x8A;
    case 0x161: return 0x9A;
    case 0x152: return 0x8C;
    case 0x153: return 0x9C;
    case 0x17D: return 0x8E;
    case 0x17E: return 0x9E;
    case 0x178: return 0x9F;
    default: return punto;
  }
}

// Removes the entry at `p`: every later entry moves down one place.
void togli(Parole& lista, std::size_t p) {
  // Needs p < lista.size(); the order of the remaining entries is kept.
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
    // Tested after the blanks are skipped, so trailing white space adds no empty word.
    if (i == testo.size()) return risultato;
    std::size_t j = i;
    while (j < testo.size() && !bianco(static_cast<unsigned char>(testo[j]))) ++j;
    risultato.emplace_back(testo.substr(i, j - i));
    i = j;
  }
}

Parole parole_di_file(std::string_view testo) { return parole(dopo_il_bom(testo)); }

std::string testo_pagina(std::string_view testo, bool utf8) {
  std::string pagina;
  for (const std::string& parola : parole(utf8 ? dopo_il_bom(testo) : testo)) pagina += parola + ' ';
  return pagina;
}

std::string minuscola(std::string_view parola, bool utf8) {
  // Each capital's bytes and its small letter's, in each set.
  using Sostituzioni = std::map<std::string, std::string, std::less<>>;
  static const Sostituzioni in_ciascuna[2] = {[] {
                                                 Sostituzioni s;
                                                 for (const auto& [maiuscola, piccola] : coppie_maiuscole()) {
                                                   s[std::string(1, static_cast<char>(byte_1252(maiuscola)))] =
                                                       std::string(1, static_cast<char>(byte_1252(piccola)));
                                                 }
                                                 return s;
                                               }(),
                                               [] {
                                                 Sostituzioni s;
                                                 for (const auto& [maiuscola, piccola] : coppie_maiuscole()) {
                                                   s[in_utf8(maiuscola)] = in_utf8(piccola);
                                                 }
                                                 return s;
                                               }()};
  const Sostituzioni& sostituzioni = in_ciascuna[utf8 ? 1 : 0];
  std::string risultato;
  for (std::size_t i = 0; i < parola.size();) {
    bool sostituita = false;
    for (const std::size_t n : {std::size_t{2}, std::size_t{1}}) {
      // substr is clipped at the word's end, so a one-byte capital in last place already matches
      // with n = 2; i then ends one past the size, which the loop's < test accepts.
      const auto trovata = sostituzioni.find(parola.substr(i, n));
      if (trovata == sostituzioni.end()) continue;
      risultato += trovata->second;
      i += n;
      sostituita = true;
      break;
    }
    if (sostituita) continue;
    // A lead byte and its continuation byte are one character: in UTF-8 a
    // capital's two bytes never start inside another character.
    const auto byte = static_cast<unsigned char>(parola[i]);
    const std::size_t n = utf8 && byte >= 0xC2 && byte <= 0xDF && i + 1 < parola.size() &&
                                  (static_cast<unsigned char>(parola[i + 1]) & 0xC0) == 0x80
                              ? 2
                              : 1;
    risultato += parola.substr(i, n);
    i += n;
  }
  return risultato;
}

Parole token(std::string_view pagina, bool utf8) {
  Parole risultato;
  std::size_t i = 0;
  while (i < pagina.size() && pagina[i] == ' ') ++i;
  if (i == pagina.size()) return risultato;
  std::size_t j = i;
  while (j < pagina.size() && pagina[j] != ' ') ++j;
  // Delimiters stay inside this first token: "l'uomo l'alba " gives l'uomo, l, alba.
  risultato.emplace_back(pagina.substr(i, j - i));
  i = j;
  if (utf8) {
    std::string corrente;
    while (i < pagina.size()) {
      const std::size_t n = delimitatore_utf8(pagina, i);
      if (n == 0) {
        corrente += pagina[i++];
        continue;
      }
      i += n;
      // Adjacent delimiters leave nothing between them, hence the test for empty.
      if (!corrente.empty()) risultato.push_back(corrente);
      corrente.clear();
    }
    if (!corrente.empty()) risultato.push_back(corrente);
    return risultato;
  }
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
        // p stays put, because the next entry has just moved into this place and must be tested
        // too.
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
      // Earlier passes removed every equal of the entries before i, so a match can only lie after
      // i: i never shifts and the first occurrence survives. From a b a b, pass 0 leaves a b b and
      // pass 1 leaves a b.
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
  // The cast comes first because a negative char would give a negative remainder. For "casa" the
  // sum is 99 + 97 + 115 + 97 = 408, bucket 37.
  for (char c : parola) somma += static_cast<unsigned char>(c) % 128;
  return static_cast<int>(somma % 53);
}

std::vector<Catena> indice(const std::vector<Parole>& filtrate) {
  std::vector<Catena> catene(53);
  for (std::size_t k = 0; k < filtrate.size(); ++k) {
    for (const std::string& parola : filtrate[k]) {
      Catena& catena = catene[static_cast<std::size_t>(secchio(parola))];
      // Inserting at the head puts the newest page first: "casa" on pages 1 and 2 gives (2, casa),
      // (1, casa). A page with no words still uses up its number.
      catena.insert(catena.begin(), Nodo{static_cast<std::int64_t>(k + 1), parola});
    }
  }
  return catene;
}

}  // namespace modello
