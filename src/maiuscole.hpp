// Case folding: a word with every capital letter made small, so that two
// words that differ only in case fold alike.
//
// The letters are those of Windows-1252: A-Z, À-Þ but for ×, and Š Œ Ž Ÿ,
// whose small forms are a-z, à-þ, š œ ž ÿ. In UTF-8 they are the same
// letters by their UTF-8 sequences; any other byte, invalid UTF-8 included,
// is left as it is. Folding keeps a word's length in both character sets.
//
// Pure functions over bytes: any thread may call them.
#pragma once

#include <string>
#include <string_view>

#include "codifica.hpp"

// `parola` folded into `ripiegata`, whose storage is reused.
void ripiega(std::string_view parola, Codifica codifica, std::string& ripiegata);

inline std::string ripiega(std::string_view parola, Codifica codifica) {
  std::string ripiegata;
  ripiega(parola, codifica, ripiegata);
  return ripiegata;
}
