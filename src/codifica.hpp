// The character set of a folder's text: Windows-1252, one byte a character,
// or UTF-8 (--utf8). What differs between the two is here: the UTF-8 byte
// order mark, and the delimiters that UTF-8 spells with more than one byte.
//
// Pure functions over bytes: any thread may call them.
#pragma once

#include <cstddef>
#include <string_view>

enum class Codifica { windows_1252, utf8 };

// The byte order mark that editors put at the start of a UTF-8 file.
inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// `testo` without a byte order mark at its start.
inline std::string_view senza_bom(std::string_view testo) {
  if (testo.substr(0, kBom.size()) == kBom) testo.remove_prefix(kBom.size());
  return testo;
}

// The tokenizer's delimiters in UTF-8 text: the sixteen ASCII ones of the
// Windows-1252 set, and « » ’ as their UTF-8 sequences (C2 AB, C2 BB,
// E2 80 99) in place of the single bytes 0xAB, 0xBB and 0x92, which in UTF-8
// are parts of other characters. Any other byte, invalid UTF-8 included,
// belongs to a token.
//
// Sets segni[i - da] to 1 when byte i of `testo` is a delimiter or a byte of
// one of the three sequences, 0 otherwise, for every i from `da` up to `a`.
// A sequence is seen whole also when it straddles `da` or `a`.
void segna_delimitatori_utf8(std::string_view testo, std::size_t da, std::size_t a, unsigned char* segni);
