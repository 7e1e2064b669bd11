// A word's key: 64 bits, never 0, that the tokenizer computes once for each
// token and the filters and the filing then use.
//
// A word of up to 7 bytes is its key: its bytes from the low byte and its
// length plus one in the top byte, so the 8-byte load of a short word and a
// shift make it. A longer word's key is 56 bits of its hash under a top byte
// of 0xFF, so it never equals a short word's key; two long words with equal
// keys are told apart by their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "byte_parola.hpp"

inline constexpr std::size_t kParolaCorta = 7;  // longest word that is its own key
inline constexpr std::uint64_t kChiaveLunga = std::uint64_t{0xFF} << 56;

// The key of a word of `n` <= 7 bytes, given its bytes from the low byte.
inline std::uint64_t chiave_da_byte(std::uint64_t byte, std::size_t n) {
  return byte | (static_cast<std::uint64_t>(n) + 1) << 56;
}

// Whether `chiave` is the key of a short word, which is the word itself.
inline bool parola_corta(std::uint64_t chiave) { return chiave < kChiaveLunga; }

// The hash of a word's bytes, from which a long word's key is taken.
inline std::uint64_t hash_parola(std::string_view parola) {
  constexpr std::uint64_t kPrimo = 0x9e3779b97f4a7c15ULL;
  const auto mescola = [](std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
  };
  const char* p = parola.data();
  const std::size_t n = parola.size();
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n >= 8) {
    // Two loads that may overlap cover up to 16 bytes; a longer word
    // folds in its middle too.
    a = carica64(p);
    b = carica64(p + n - 8);
    for (std::size_t i = 8; i + 8 < n; i += 8) a = (a ^ carica64(p + i)) * kPrimo + (a >> 29);
  } else if (n >= 4) {
    a = carica32(p);
    b = carica32(p + n - 4);
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) -> std::uint64_t { return static_cast<unsigned char>(p[i]); };
    a = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
  }
  return mescola((a ^ n) * kPrimo ^ mescola(b + n));
}

// The key of `parola`, for any view (the null view is the empty word).
inline std::uint64_t chiave_parola(std::string_view parola) {
  const std::size_t n = parola.size();
  if (n <= kParolaCorta) return chiave_da_byte(byte_corti(parola.data(), n), n);
  return (hash_parola(parola) >> 8) | kChiaveLunga;
}
