// SpazioAllineato: the bytes of a whole file, in storage that the reads
// write straight into and that is handed from thread to thread with no
// copy. Grown by doubling and never zero-filled: every byte is written by a
// read before it is looked at. Memory that runs out is a std::bad_alloc.
// For one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

class SpazioAllineato {
 public:
  SpazioAllineato() = default;
  SpazioAllineato(const SpazioAllineato&) = delete;
  SpazioAllineato& operator=(const SpazioAllineato&) = delete;
  SpazioAllineato(SpazioAllineato&& altro) noexcept { swap(altro); }
  SpazioAllineato& operator=(SpazioAllineato&& altro) noexcept {
    SpazioAllineato(std::move(altro)).swap(*this);
    return *this;
  }
  ~SpazioAllineato() { libera(dati_); }

  void swap(SpazioAllineato& altro) noexcept {
    std::swap(dati_, altro.dati_);
    std::swap(dimensione_, altro.dimensione_);
    std::swap(capacita_, altro.capacita_);
  }
  friend void swap(SpazioAllineato& a, SpazioAllineato& b) noexcept { a.swap(b); }

  char* data() { return dati_; }
  const char* data() const { return dati_; }
  std::size_t size() const { return dimensione_; }
  std::size_t capacity() const { return capacita_; }
  std::string_view vista() const { return {dati_, dimensione_}; }

  // The bytes in use: at most the capacity, which they do not change.
  void imposta_dimensione(std::size_t dimensione) { dimensione_ = std::min(dimensione, capacita_); }

  // Doubles the room, to `minimo` bytes at least; the bytes in use are
  // kept.
  void cresci(std::size_t minimo) {
    const std::size_t nuova = std::max(minimo, capacita_ * 2);
    char* const dati = static_cast<char*>(::operator new(nuova));
    if (dimensione_ > 0) std::memcpy(dati, dati_, dimensione_);
    libera(dati_);
    dati_ = dati;
    capacita_ = nuova;
  }

  // Holds a copy of `byte`, growing as needed.
  void assegna(std::string_view byte) {
    dimensione_ = 0;
    if (byte.size() > capacita_) cresci(byte.size());
    if (!byte.empty()) std::memcpy(dati_, byte.data(), byte.size());
    dimensione_ = byte.size();
  }

 private:
  static void libera(char* dati) noexcept {
    if (dati != nullptr) ::operator delete(dati);
  }

  char* dati_ = nullptr;
  std::size_t dimensione_ = 0;
  std::size_t capacita_ = 0;
};
