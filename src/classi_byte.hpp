// The byte classes as one table that the text loops index, the classes by
// name (is_white_space, is_delimiter), and the walk over a text's words.
//
// Constant data and pure functions: any thread may use them.
#pragma once

#include <array>
#include <string_view>

struct TabellaByte {
  std::array<bool, 256> spazio{};
  std::array<bool, 256> delimitatore{};
  // The single-byte delimiters of UTF-8 pages: the ASCII ones alone, since
  // there « » ’ are sequences of several bytes (codifica.hpp).
  std::array<bool, 256> delimitatore_ascii{};

  constexpr TabellaByte() {
    for (char c : std::string_view(" \t\n\v\f\r")) spazio[static_cast<unsigned char>(c)] = true;
    // The tokenizer's delimiter set: blank and ASCII punctuation, then the
    // Windows-1252 guillemets and right single quotation mark.
    for (char c : std::string_view(" .,;:?()!'_-^\"=+")) {
      delimitatore[static_cast<unsigned char>(c)] = true;
      delimitatore_ascii[static_cast<unsigned char>(c)] = true;
    }
    for (char c : std::string_view("\xBB\xAB\x92")) delimitatore[static_cast<unsigned char>(c)] = true;
  }
};

inline constexpr TabellaByte kTabella;

inline bool spazio(char c) { return kTabella.spazio[static_cast<unsigned char>(c)]; }

// The byte classes: white space, and the tokenizer's delimiters.
inline bool is_white_space(unsigned char byte) { return kTabella.spazio[byte]; }
inline bool is_delimiter(unsigned char byte) { return kTabella.delimitatore[byte]; }

// Calls `fai` with every word of `testo`, in order, until it returns false.
template <typename Funzione>
void per_ogni_parola(std::string_view testo, Funzione&& fai) {
  const char* p = testo.data();
  const char* const fine = p + testo.size();
  while (p < fine) {
    while (p < fine && spazio(*p)) ++p;
    if (p == fine) return;
    const char* const inizio = p;
    while (p < fine && !spazio(*p)) ++p;
    if (!fai(std::string_view(inizio, static_cast<std::size_t>(p - inizio)))) return;
  }
}
