// Loads of a word's bytes into integers, for the word set and the bucket
// sum: fixed-size loads that stay inside the word, instead of byte loops.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline std::uint64_t carica64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint64_t carica32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The `n` bytes (at most 8) at `p` in one integer, in memory order from the
// low byte, the rest 0. Two loads that may overlap, or three single bytes.
inline std::uint64_t byte_corti(const char* p, std::size_t n) {
  const auto b = [p](std::size_t i) -> std::uint64_t { return static_cast<unsigned char>(p[i]); };
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) return carica32(p) | carica32(p + n - 4) << (8 * (n - 4));
    if (n == 0) return 0;
    return b(0) | b(n / 2) << (8 * (n / 2)) | b(n - 1) << (8 * (n - 1));
  } else {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= b(i) << (8 * i);
    return v;
  }
}
