// Whole-program tests of the scratch file: written in place, it must still
// behave as the file an emptying open leaves. The page loop reads a page once
// "sito.txt" is open and empty, so a page that is the scratch file, by any
// name or link, files nothing; a page that "sito.txt" leads to is emptied
// before it is read, and ends up holding the text written into the scratch
// file; and a scratch file that leads to a device takes the text and reads
// back empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "programma.hpp"

namespace {

using namespace programma::testi;

using programma::Cartella;
using programma::descrivi;
using programma::esegui;
using programma::Esito;
using programma::File;
using programma::PerNome;

struct CasoSvuotato {
  const char* nome;
  std::string elenco;  // the page list; "@" stands for the run's directory
  void (*prepara)(const Cartella&);  // the links, made before the run
  std::string domanda;
  std::string risultato;  // the result lines, or the not-found line
  std::vector<std::pair<std::string, std::string>> dopo;  // files' bytes afterwards, read through their links
};

void PrintTo(const CasoSvuotato& caso, std::ostream* os) { *os << caso.nome; }

void nessuno(const Cartella&) {}

class SitoSvuotato : public testing::TestWithParam<CasoSvuotato> {};

TEST_P(SitoSvuotato, ComeDopoUnaAperturaCheSvuota) {
  const CasoSvuotato& caso = GetParam();
  Cartella cartella({{"dizionario.txt", "il\n"}, {"a.txt", "il sole e il mare\n"}, {"b.txt", "la luna\n"}});
  std::string elenco = caso.elenco;
  for (std::size_t dove; (dove = elenco.find('@')) != std::string::npos;) {
    elenco.replace(dove, 1, cartella.percorso().string());
  }
  cartella.scrivi("elenco.txt", elenco);
  caso.prepara(cartella);
  const Esito esito = esegui(cartella, caso.domanda + "\n");
  EXPECT_EQ(esito.uscita, completo(caso.risultato));
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_EQ(esito.errori, "");
  for (const auto& [nome, byte] : caso.dopo) EXPECT_EQ(cartella.leggi(nome), byte) << nome;
}

// The page list names the scratch file: that page reads it emptied, whatever
// the scratch file held before, and files nothing.
INSTANTIATE_TEST_SUITE_P(
    PaginaCheESito, SitoSvuotato,
    testing::Values(
        CasoSvuotato{"nome_proprio", "a.txt sito.txt\n", nessuno, "mare", riga("a.txt", "mare"), {{"sito.txt", ""}}},
        CasoSvuotato{"percorso_relativo", "a.txt ./sito.txt\n", nessuno, "mare", riga("a.txt", "mare"),
                     {{"sito.txt", ""}}},
        CasoSvuotato{"percorso_assoluto", "a.txt @/sito.txt\n", nessuno, "mare", riga("a.txt", "mare"),
                     {{"sito.txt", ""}}},
        CasoSvuotato{"collegamento_fisso", "a.txt fisso.txt\n",
                     [](const Cartella& c) {
                       c.scrivi("sito.txt", "vecchio testo");
                       c.collega_fisso("fisso.txt", "sito.txt");
                     },
                     "mare", riga("a.txt", "mare"), {{"sito.txt", ""}, {"fisso.txt", ""}}},
        CasoSvuotato{"collegamento_simbolico", "a.txt simbolico.txt\n",
                     [](const Cartella& c) { c.collega("simbolico.txt", "sito.txt"); }, "mare", riga("a.txt", "mare"),
                     {{"sito.txt", ""}}},
        CasoSvuotato{"prima_pagina", "sito.txt a.txt\n", [](const Cartella& c) { c.scrivi("sito.txt", "vecchio"); },
                     "vecchio", assente("vecchio"), {{"sito.txt", "il sole e il mare "}}},
        CasoSvuotato{"in_mezzo", "a.txt sito.txt b.txt\n", nessuno, "mare", riga("a.txt", "mare"),
                     {{"sito.txt", "la luna "}}}),
    PerNome());

// "sito.txt" leads to a listed page: opening it empties the page before the
// page is read, so it files nothing and holds what the scratch file is given.
INSTANTIATE_TEST_SUITE_P(
    SitoCheEPagina, SitoSvuotato,
    testing::Values(
        CasoSvuotato{"simbolico", "a.txt b.txt\n", [](const Cartella& c) { c.collega("sito.txt", "a.txt"); }, "sole",
                     assente("sole"), {{"a.txt", "la luna "}}},
        CasoSvuotato{"simbolico_assoluto", "a.txt b.txt\n",
                     [](const Cartella& c) { c.collega("sito.txt", c / "a.txt"); }, "sole", assente("sole"),
                     {{"a.txt", "la luna "}}},
        CasoSvuotato{"catena_di_simbolici", "a.txt b.txt\n",
                     [](const Cartella& c) {
                       c.collega("tramite.txt", "a.txt");
                       c.collega("sito.txt", "tramite.txt");
                     },
                     "sole", assente("sole"), {{"a.txt", "la luna "}}},
        CasoSvuotato{"fisso", "a.txt b.txt\n", [](const Cartella& c) { c.collega_fisso("sito.txt", "a.txt"); },
                     "sole", assente("sole"), {{"a.txt", "la luna "}, {"sito.txt", "la luna "}}},
        CasoSvuotato{"pagina_in_sottocartella", "sotto/a.txt b.txt\n",
                     [](const Cartella& c) {
                       c.crea_cartella("sotto");
                       c.scrivi("sotto/a.txt", "il sole\n");
                       c.collega("sito.txt", "sotto/a.txt");
                     },
                     "sole", assente("sole"), {{"sotto/a.txt", "la luna "}}},
        // The linked page is the last: it is left holding its own text, empty.
        CasoSvuotato{"pagina_collegata_ultima", "b.txt a.txt\n",
                     [](const Cartella& c) { c.collega("sito.txt", "a.txt"); }, "luna", riga("b.txt", "luna"),
                     {{"a.txt", ""}, {"b.txt", "la luna\n"}}}),
    PerNome());

// "sito.txt" leads to /dev/null: the text is written, no length is set, the
// read-back is empty, and the run completes.
INSTANTIATE_TEST_SUITE_P(
    SitoCheEDispositivo, SitoSvuotato,
    testing::Values(CasoSvuotato{"dispositivo_nullo", "a.txt b.txt\n",
                                 [](const Cartella& c) { c.collega("sito.txt", "/dev/null"); }, "sole",
                                 assente("sole"), {{"a.txt", "il sole e il mare\n"}, {"b.txt", "la luna\n"}}},
                    CasoSvuotato{"dispositivo_nullo_elencato", "a.txt sito.txt\n",
                                 [](const Cartella& c) { c.collega("sito.txt", "/dev/null"); }, "mare",
                                 assente("mare"), {}}),
    PerNome());

TEST(SitoDispositivo, RestaUnCollegamento) {
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}});
  cartella.collega("sito.txt", "/dev/null");
  const Esito esito = esegui(cartella, "sole\n");
  EXPECT_EQ(esito.uscita, completo(assente("sole")));
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_TRUE(std::filesystem::is_symlink(cartella / "sito.txt"));
  EXPECT_TRUE(std::filesystem::is_character_file(cartella / "sito.txt"));
}

}  // namespace
