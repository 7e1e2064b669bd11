// Scratch space that a very large page grows is given back once the page is
// done: the page reader's buffer and the tokenizer's token edges, which
// would otherwise hold up to nine times the largest page for the rest of
// the run. Measured as the bytes the process holds through operator new,
// counted by the replacements below.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>

#include "libre.hpp"

namespace {

std::atomic<std::int64_t> byte_tenuti{0};

void* conta(void* p) {
  if (p != nullptr) byte_tenuti += static_cast<std::int64_t>(malloc_usable_size(p));
  return p;
}

void* o_eccezione(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* allineati(std::size_t byte, std::align_val_t allineamento) {
  void* p = nullptr;
  const std::size_t a = std::max(static_cast<std::size_t>(allineamento), sizeof(void*));
  return posix_memalign(&p, a, byte == 0 ? 1 : byte) == 0 ? conta(p) : nullptr;
}

void scarta(void* p) noexcept {
  if (p == nullptr) return;
  byte_tenuti -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t byte) { return o_eccezione(conta(std::malloc(byte == 0 ? 1 : byte))); }
void* operator new[](std::size_t byte) { return o_eccezione(conta(std::malloc(byte == 0 ? 1 : byte))); }
void* operator new(std::size_t byte, const std::nothrow_t&) noexcept { return conta(std::malloc(byte == 0 ? 1 : byte)); }
void* operator new[](std::size_t byte, const std::nothrow_t&) noexcept {
  return conta(std::malloc(byte == 0 ? 1 : byte));
}
void* operator new(std::size_t byte, std::align_val_t a) { return o_eccezione(allineati(byte, a)); }
void* operator new[](std::size_t byte, std::align_val_t a) { return o_eccezione(allineati(byte, a)); }
void* operator new(std::size_t byte, std::align_val_t a, const std::nothrow_t&) noexcept { return allineati(byte, a); }
void* operator new[](std::size_t byte, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allineati(byte, a);
}
void operator delete(void* p) noexcept { scarta(p); }
void operator delete[](void* p) noexcept { scarta(p); }
void operator delete(void* p, std::size_t) noexcept { scarta(p); }
void operator delete[](void* p, std::size_t) noexcept { scarta(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { scarta(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { scarta(p); }
void operator delete(void* p, std::align_val_t) noexcept { scarta(p); }
void operator delete[](void* p, std::align_val_t) noexcept { scarta(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { scarta(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { scarta(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { scarta(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { scarta(p); }

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = std::size_t{1} << 20;

class SpazioRestituito : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device caso;
    do {
      cartella_ = fs::temp_directory_path() / ("motore_spazio_" + std::to_string(caso()));
    } while (!fs::create_directory(cartella_));
  }
  void TearDown() override {
    std::error_code errore;
    fs::remove_all(cartella_, errore);
  }

  // A file of `byte` bytes of short words, in the test's directory.
  std::string pagina(const std::string& nome, std::size_t byte) const {
    const std::string percorso = (cartella_ / nome).string();
    std::string testo;
    while (testo.size() < byte) testo += "mare sole\n";
    testo.resize(byte);
    std::ofstream(percorso, std::ios::binary) << testo;
    return percorso;
  }

 private:
  fs::path cartella_;
};

// Each case reads a file through one routine and lets go of everything the
// caller got back, so only what the routine keeps for the next page stays.
struct CasoSpazio {
  const char* nome;
  void (*leggi)(const std::string& file);
};

void PrintTo(const CasoSpazio& caso, std::ostream* os) { *os << caso.nome; }

class DopoUnaPaginaGrande : public SpazioRestituito, public testing::WithParamInterface<CasoSpazio> {};

// The bytes held before the first case, which no case may leave much
// above: a buffer kept by an earlier case, which may have run in this same
// process, would show too.
std::int64_t tenuti_all_inizio() {
  static const std::int64_t inizio = byte_tenuti;
  return inizio;
}

TEST_P(DopoUnaPaginaGrande, NonRestaNulla) {
  const std::int64_t inizio = tenuti_all_inizio();
  const std::string piccola = pagina("piccola.txt", 4096);
  const std::string grande = pagina("grande.txt", 8 * kMiB);
  GetParam().leggi(piccola);
  GetParam().leggi(grande);
  // Kept, it would be 8 MiB or more: the page's bytes, or eight bytes of
  // token edges for each of them. What ordinary pages need may stay.
  const std::int64_t tenuti = byte_tenuti - inizio;
  EXPECT_LE(tenuti, std::int64_t{256} << 10) << tenuti << " bytes more held after the page";
  // A small page after it is read as before.
  GetParam().leggi(piccola);
}

INSTANTIATE_TEST_SUITE_P(
    Lettori, DopoUnaPaginaGrande,
    testing::Values(CasoSpazio{"leggi_pagina",
                               [](const std::string& file) {
                                 std::string byte;
                                 leggi_pagina(file, byte);
                               }},
                    CasoSpazio{"testostringa",
                               [](const std::string& file) {
                                 std::string testo;
                                 testostringa(file, testo);
                               }},
                    CasoSpazio{"n_parole", [](const std::string& file) { EXPECT_GT(n_parole(file), 0); }},
                    CasoSpazio{"taglia_token",
                               [](const std::string& file) {
                                 const std::string testo = testo_pagina(leggi_file(file).value_or(""));
                                 Lista vet;
                                 Chiavi chiavi;
                                 EXPECT_GT(taglia_token(testo, vet, chiavi), 0);
                               }}),
    [](const testing::TestParamInfo<CasoSpazio>& caso) { return std::string(caso.param.nome); });

}  // namespace
