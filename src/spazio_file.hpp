// SpazioFile: the bytes of a whole file, in storage that the reads
// write straight into and that is handed from thread to thread with no
// copy. Grown by doubling or to a known size, and never zero-filled: every
// byte is written by a read before it is looked at. Memory that runs out is
// a std::bad_alloc. For one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

class SpazioFile {
 public:
  SpazioFile() = default;
  SpazioFile(const SpazioFile&) = delete;
  SpazioFile& operator=(const SpazioFile&) = delete;
  SpazioFile(SpazioFile&& altro) noexcept { swap(altro); }
  SpazioFile& operator=(SpazioFile&& altro) noexcept {
    SpazioFile(std::move(altro)).swap(*this);
    return *this;
  }
  ~SpazioFile() { libera(dati_); }

  void swap(SpazioFile& altro) noexcept {
    std::swap(dati_, altro.dati_);
    std::swap(dimensione_, altro.dimensione_);
    std::swap(capacita_, altro.capacita_);
  }
  friend void swap(SpazioFile& a, SpazioFile& b) noexcept { a.swap(b); }

  char* data() { return dati_; }
  const char* data() const { return dati_; }
  std::size_t size() const { return dimensione_; }
  std::size_t capacity() const { return capacita_; }
  std::string_view vista() const { return {dati_, dimensione_}; }

  // The bytes in use: at most the capacity, which they do not change.
  void imposta_dimensione(std::size_t dimensione) { dimensione_ = std::min(dimensione, capacita_); }

  // Doubles the room, to `minimo` bytes at least; the bytes in use are
  // kept.
  void cresci(std::size_t minimo) { riserva(std::max(minimo, capacita_ * 2)); }

  // Room for exactly `nuova` bytes when it holds fewer; the bytes in use
  // are kept.
  void riserva(std::size_t nuova) {
    if (nuova <= capacita_) return;
    char* const dati = static_cast<char*>(::operator new(nuova));
    if (dimensione_ > 0) std::memcpy(dati, dati_, dimensione_);
    libera(dati_);
    dati_ = dati;
    capacita_ = nuova;
  }

 private:
  static void libera(char* dati) noexcept {
    if (dati != nullptr) ::operator delete(dati);
  }

  char* dati_ = nullptr;
  std::size_t dimensione_ = 0;
  std::size_t capacita_ = 0;
};
