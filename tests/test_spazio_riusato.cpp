// Scratch space that a very large page grows is given back once the page is
// done: the page reader's buffer, the tokenizer's token edges and what the
// index's threads keep from page to page (the page text, the word list and its
// keys, the duplicate filter's table), which would otherwise hold many times
// the largest page for the rest of the run. Measured as the bytes the process holds through operator new
// (byte_allocati.hpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "filiera/filiera.hpp"
#include "aiuti_unita.hpp"
#include "byte_allocati.hpp"
#include "composizione.hpp"
#include "libre.hpp"
#include "sorveglianza.hpp"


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
  static const std::int64_t inizio = byte_allocati();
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
  const std::int64_t tenuti = byte_allocati() - inizio;
  EXPECT_LE(tenuti, std::int64_t{256} << 10) << tenuti << " bytes more held after the page";
  // A small page after it is read as before.
  GetParam().leggi(piccola);
}

INSTANTIATE_TEST_SUITE_P(
    Lettori, DopoUnaPaginaGrande,
    testing::Values(CasoSpazio{"leggi_pagina",
                               [](const std::string& file) {
                                 SpazioFile byte;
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
                                 std::string testo;
                                 testo_pagina(leggi_file(file).value_or(""), testo);
                                 Lista vet;
                                 Chiavi chiavi;
                                 EXPECT_GT(taglia_token(testo, vet, chiavi), 0);
                               }}),
    [](const testing::TestParamInfo<CasoSpazio>& caso) { return std::string(caso.param.nome); });

// The index's work keeps its storage while it lives, from page to page.
TEST_F(SpazioRestituito, FilieraDopoUnaPaginaGrande) {
  Indice indice;
  OpzioniFiliera opzioni;
  opzioni.limiti.posti = 1;
  opzioni.esecuzione = Esecuzione::in_linea;
  Filiera filiera(indice, opzioni);
  const auto vuote = std::make_shared<const ParoleVuote>(std::string("il\n"));
  // What it holds after a page once the storage it gives back is dropped.
  const auto tenuti_dopo = [&](std::int64_t pagina, const std::string& file) {
    SpazioFile html;
    aiuti::assegna(html, leggi_file(file).value_or(""));
    filiera.consegna(pagina, html, Contenuto::byte_letti, vuote);
    SpazioFile().swap(html);
    return byte_allocati();
  };
  const std::string piccola = pagina("piccola.txt", 4096);
  const std::int64_t prima = tenuti_dopo(1, piccola);
  // 2 MiB of two words: some 420,000 tokens, a table of 2 million cells.
  const std::int64_t dopo = tenuti_dopo(2, pagina("grande.txt", 2 * kMiB));
  EXPECT_LE(dopo - prima, std::int64_t{256} << 10) << (dopo - prima) << " bytes more held after the page";
  tenuti_dopo(3, piccola);
  filiera.concludi();
  const Catena catena = indice.catena(static_cast<std::size_t>(sum_of_ascii("mare")));
  ASSERT_NE(catena.testa, 0u);
  EXPECT_EQ((*catena.begin()).inf, 3);
}

// What the ring keeps for reuse stays within its byte bound, however many
// large pages went through it: a filed page's storage goes back unless it
// fits in its place's share of the bound. Kept, each of the eight places
// would hold a page of 1 MiB.
TEST_F(SpazioRestituito, LAnelloTieneAlPiuIlSuoLimite) {
  struct Caso {
    const char* nome;
    Squadra squadra;
    Esecuzione esecuzione;
  };
  const Caso casi[] = {{"on the page loop's thread", {1, 1}, Esecuzione::in_linea},
                       {"one cutter, one filer", {1, 1}, Esecuzione::thread_propri},
                       {"two cutters, two filers", {2, 2}, Esecuzione::thread_propri}};
  const std::string grande = leggi_file(pagina("grande.txt", kMiB)).value_or("");
  const auto vuote = std::make_shared<const ParoleVuote>(std::string("il\n"));
  constexpr std::size_t kLimite = 256 << 10;
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Indice indice;
    OpzioniFiliera opzioni;
    opzioni.limiti = {8, kLimite};
    opzioni.squadra = caso.squadra;
    opzioni.esecuzione = caso.esecuzione;
    std::int64_t tenuti = 0;
    sorveglianza::sorvegliato([&] {
      const std::int64_t prima = byte_allocati();
      Filiera filiera(indice, opzioni);
      SpazioFile html;
      for (std::int64_t k = 1; k <= 24; ++k) {
        aiuti::assegna(html, grande);
        filiera.consegna(k, html, Contenuto::testo_pagina, vuote);
      }
      SpazioFile().swap(html);
      filiera.concludi();
      tenuti = byte_allocati() - prima;
    });
    // The bound, and what the cutters' tables and the index's word list
    // hold for two words.
    EXPECT_LE(tenuti, static_cast<std::int64_t>(kLimite + (256 << 10))) << tenuti << " bytes held";
    EXPECT_EQ((*indice.catena(static_cast<std::size_t>(sum_of_ascii("mare"))).begin()).inf, 24);
  }
}

}  // namespace
