// Faults injected while the whole program runs: files that vanish or change
// kind while it is paused on a page, standard streams that fail. Nothing
// relies on file permissions, so the cases hold when the tests run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "avvio_grezzo.hpp"
#include "programma.hpp"

namespace {

using namespace programma::testi;

using namespace std::chrono_literals;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::PausaSullaPagina;
using programma::PerNome;
using programma::Processo;

// ---------------------------------------------------------------------------
// Files changed while the program is paused on page 2
// ---------------------------------------------------------------------------

// Page 2, b.txt, is a FIFO (PausaSullaPagina): the test knows that pages 1
// and 2 have begun and page 2 is not yet filtered. The test changes the
// files, then writes the page and closes the FIFO, and the program goes on.

struct CasoPausa {
  const char* nome;
  void (*cambia)(const Cartella&);
  std::string uscita;               // all of standard output
  int stato;                        // exit status
  bool legge_un_carattere;          // the failure reads one character before it ends
  std::optional<std::string> sito;  // the scratch file afterwards
  std::string errori;               // standard error: the failure's reason
};

void PrintTo(const CasoPausa& caso, std::ostream* os) { *os << caso.nome; }

class Pausa : public testing::TestWithParam<CasoPausa> {};

TEST_P(Pausa, FinisceComeDetto) {
  if (programma::con_lanciatore()) {
    GTEST_SKIP() << "the pause relies on the program opening a named pipe with a plain POSIX open, "
                    "which a launcher such as Wine does not do";
  }
  const CasoPausa& caso = GetParam();
  Cartella cartella({{"elenco.txt", "a.txt b.txt c.txt\n"},
                     {"dizionario.txt", "il la\n"},
                     {"a.txt", "il sole\n"},
                     {"c.txt", "la luna\n"}});
  PausaSullaPagina pausa(cartella);
  Processo processo(cartella, programma::interattivo());
  ASSERT_TRUE(pausa.attendi()) << "the program never opened page 2; it wrote " << processo.uscita();
  caso.cambia(cartella);
  pausa.rilascia("il mare\n");
  if (caso.legge_un_carattere) {
    ASSERT_TRUE(processo.attendi_uscita(caso.uscita)) << processo.uscita();
    EXPECT_TRUE(processo.vivo_dopo(200ms)) << "it did not wait for its one character";
  }
  processo.invia("mare\n");
  processo.chiudi_ingresso();
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, caso.uscita);
  EXPECT_TRUE(esito.uscito && esito.stato == caso.stato) << descrivi(esito);
  EXPECT_EQ(esito.errori, caso.errori);
  EXPECT_EQ(cartella.leggi("sito.txt"), caso.sito);
}

INSTANTIATE_TEST_SUITE_P(
    Guasti, Pausa,
    testing::Values(
        // The dictionary is read again for page 2 and is no file any more:
        // its message, one character, status 1; page 2's text is in the
        // scratch file. (Removing it is a case of test_programma.)
        CasoPausa{"dizionario_diventa_cartella",
                  [](const Cartella& c) {
                    c.rimuovi("dizionario.txt");
                    c.crea_cartella("dizionario.txt");
                  },
                  kDizionarioMancante, 1, true, "il mare ", causa("dizionario.txt", ragione_cartella())},
        // Page 3 vanishes before its turn.
        CasoPausa{"pagina_successiva_rimossa", [](const Cartella& c) { c.rimuovi("c.txt"); },
                  "Non trovo il file c.txt\n", 1, true, "", causa("c.txt", kInesistente)},
        // The page count is taken anew before every page: a page list gone
        // is counted as 0 pages after its message and its reason, so the
        // build ends after page 2 and the query follows; the report names
        // page 2 as indexed.
        CasoPausa{"elenco_rimosso", [](const Cartella& c) { c.rimuovi("elenco.txt"); },
                  kElencoIlleggibile + kPrompt + riga("b.txt", "mare") + kChiusura, 0, false, "il mare ",
                  causa("elenco.txt", kInesistente)},
        CasoPausa{"elenco_accorciato", [](const Cartella& c) { c.scrivi("elenco.txt", "a.txt b.txt\n"); },
                  kPrompt + riga("b.txt", "mare") + kChiusura, 0, false, "il mare ", ""},
        // The scratch file, already open for page 2, is replaced by a
        // directory: page 2's text goes to the file it replaced, and the
        // read-back finds a directory.
        CasoPausa{"sito_diventa_cartella",
                  [](const Cartella& c) {
                    c.rimuovi("sito.txt");
                    c.crea_cartella("sito.txt");
                  },
                  "Non trovo il file sito.txt\n", 1, true, std::nullopt, causa("sito.txt", ragione_cartella())}),
    PerNome());

// ---------------------------------------------------------------------------
// Too few file descriptors
// ---------------------------------------------------------------------------

// The program run with at most `limite` descriptors (RLIMIT_NOFILE): beside
// its three standard streams it has `limite` - 3 for its files. Its own
// page list stays open through the build, and the other files are open one
// at a time, beside the scratch file while a page is read. (With none left
// for them, not even its shared libraries load.) It is the program built
// without sanitizers: their runtime tests whether memory can be read
// through a pipe of its own, which the limit refuses too.
struct CasoDescrittori {
  const char* nome;
  int limite;
  std::string file;  // the file that it cannot open, or empty for a whole run
  std::optional<std::string> sito;  // the scratch file afterwards
};

void PrintTo(const CasoDescrittori& caso, std::ostream* os) { *os << caso.nome; }

class PochiDescrittori : public testing::TestWithParam<CasoDescrittori> {};

// A file refused for lack of descriptors is no missing file: the run ends
// at once with status 1 and one line on standard error naming the file,
// never with the missing-file texts, a count of 0 or a partial answer.
TEST_P(PochiDescrittori, NonSonoFileMancanti) {
  if (programma::con_lanciatore()) GTEST_SKIP() << "the descriptor limit is set on the program's own process";
  const CasoDescrittori& caso = GetParam();
  const Cartella cartella({{"elenco.txt", "p1 p2\n"},
                           {"dizionario.txt", "il\n"},
                           {"p1", "il sole\n"},
                           {"p2", "il mare e il sole\n"}});
  programma::Avvio avvio;
  avvio.ingresso = "sole\n";
  // Descriptors 3 to 9 closed first, whatever the test's process leaves
  // open, so that the limit leaves the program exactly `limite` - 3.
  avvio.comando = {"sh", "-c",
                   "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- && ulimit -n " + std::to_string(caso.limite) +
                       " && exec \"$0\"",
                   MOTORE_PROGRAMMA_NUDO};
  Processo processo(cartella, std::move(avvio));
  const Esito esito = processo.concludi();
  if (caso.file.empty()) {
    EXPECT_EQ(esito.uscita, completo(riga("p2", "sole") + riga("p1", "sole")));
    EXPECT_EQ(esito.errori, "");
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  } else {
    EXPECT_EQ(esito.uscita, "");
    EXPECT_EQ(esito.errori, descrittori_esauriti(caso.file));
    EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  }
  EXPECT_EQ(cartella.leggi("sito.txt"), caso.sito);
}

INSTANTIATE_TEST_SUITE_P(
    Guasti, PochiDescrittori,
    testing::Values(
        // The page list opens, and its count cannot: today's count of 0
        // and not-found answer would be false.
        CasoDescrittori{"uno", 4, "elenco.txt", std::nullopt},
        // Beside the page list and the scratch file no page opens; the
        // scratch file is left empty, as after a missing page.
        CasoDescrittori{"due", 5, "p1", ""},
        CasoDescrittori{"tre", 6, "", "il mare e il sole "},
        CasoDescrittori{"molti", 64, "", "il mare e il sole "}),
    PerNome());

// ---------------------------------------------------------------------------
// Standard streams that fail
// ---------------------------------------------------------------------------

const programma::File kUnaPagina = {{"elenco.txt", "a.txt\n"}, {"dizionario.txt", "il\n"}, {"a.txt", "il sole\n"}};

// Where the program's standard output goes.
enum class Uscita { pipe_chiusa, disco_pieno };

struct CasoUscita {
  const char* nome;
  programma::File file;
  std::string ingresso;
  Uscita uscita;
  std::string errori;  // standard error: the failure's reasons, the output's last
};

void PrintTo(const CasoUscita& caso, std::ostream* os) { *os << caso.nome; }

class UscitaGuasta : public testing::TestWithParam<CasoUscita> {};

// Output that cannot be written makes the run a failure, status 1, with its
// reason on standard error, and is never a signal: the program does not die
// of a write to a closed pipe.
TEST_P(UscitaGuasta, StatoUnoSenzaSegnale) {
  if (programma::con_lanciatore()) GTEST_SKIP() << "through a launcher the streams belong to the launcher's process";
  const CasoUscita& caso = GetParam();
  Cartella cartella(caso.file);
  const Cartella flussi({{"ingresso", caso.ingresso}, {"errori", ""}});
  const int ingresso = open((flussi / "ingresso").c_str(), O_RDONLY | O_CLOEXEC);
  int uscita = -1;
  if (caso.uscita == Uscita::pipe_chiusa) {
    int estremi[2];
    ASSERT_EQ(pipe2(estremi, O_CLOEXEC), 0);
    close(estremi[0]);
    uscita = estremi[1];
  } else {
    uscita = open("/dev/full", O_WRONLY | O_CLOEXEC);
  }
  const int errori = open((flussi / "errori").c_str(), O_WRONLY | O_CLOEXEC);
  const avvio_grezzo::Fine fine = avvio_grezzo::esegui(cartella, {ingresso, uscita, errori}, 20000ms);
  close(ingresso);
  close(uscita);
  close(errori);
  EXPECT_TRUE(fine.uscito && fine.stato == 1) << avvio_grezzo::descrivi(fine);
  EXPECT_EQ(flussi.leggi("errori"), caso.errori);
}

INSTANTIATE_TEST_SUITE_P(
    Guasti, UscitaGuasta,
    testing::Values(CasoUscita{"ricerca_pipe_chiusa", kUnaPagina, "sole\n", Uscita::pipe_chiusa,
                               causa(kScritturaRisultati, kPipeChiusa)},
                    CasoUscita{"ricerca_disco_pieno", kUnaPagina, "sole\n", Uscita::disco_pieno,
                               causa(kScritturaRisultati, kDiscoPieno)},
                    CasoUscita{"fine_ingresso_pipe_chiusa", kUnaPagina, "", Uscita::pipe_chiusa,
                               causa(kScritturaRisultati, kPipeChiusa)},
                    CasoUscita{"pagina_mancante_pipe_chiusa", {{"elenco.txt", "manca.txt\n"}}, "x",
                               Uscita::pipe_chiusa,
                               causa("manca.txt", kInesistente) + causa(kScritturaRisultati, kPipeChiusa)},
                    CasoUscita{"elenco_mancante_disco_pieno", {}, "", Uscita::disco_pieno,
                               causa("elenco.txt", kInesistente) + causa(kScritturaRisultati, kDiscoPieno)}),
    PerNome());

// Standard input that fails to be read (a directory, a closed descriptor)
// is no end of input: at the prompt the run ends as it would after the
// end of input, with the closing text, but with its reason and status 1;
// at a failure's one-character read the run ends as it would, with both
// reasons.
enum class Ingresso { cartella, chiuso };

struct CasoIngresso {
  const char* nome;
  programma::File file;
  Ingresso ingresso;
  std::string uscita;
  int stato;
  std::string errori;
};

void PrintTo(const CasoIngresso& caso, std::ostream* os) { *os << caso.nome; }

class IngressoGuasto : public testing::TestWithParam<CasoIngresso> {};

TEST_P(IngressoGuasto, NonEFineDellIngresso) {
  if (programma::con_lanciatore()) GTEST_SKIP() << "through a launcher the streams belong to the launcher's process";
  const CasoIngresso& caso = GetParam();
  Cartella cartella(caso.file);
  if (caso.ingresso == Ingresso::cartella) {
    const Cartella flussi({{"uscita", ""}, {"errori", ""}});
    flussi.crea_cartella("ingresso");
    const int ingresso = open((flussi / "ingresso").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int uscita = open((flussi / "uscita").c_str(), O_WRONLY | O_CLOEXEC);
    const int errori = open((flussi / "errori").c_str(), O_WRONLY | O_CLOEXEC);
    const avvio_grezzo::Fine fine = avvio_grezzo::esegui(cartella, {ingresso, uscita, errori}, 20000ms);
    close(ingresso);
    close(uscita);
    close(errori);
    EXPECT_EQ(flussi.leggi("uscita"), caso.uscita);
    EXPECT_EQ(flussi.leggi("errori"), caso.errori);
    EXPECT_TRUE(fine.uscito && fine.stato == caso.stato) << avvio_grezzo::descrivi(fine);
    return;
  }
  // Descriptor 0 closed before the program starts. The program without
  // sanitizers, whose runtime would take descriptor 0 for a file of its own.
  programma::Avvio avvio;
  avvio.comando = {"sh", "-c", "exec \"$0\" <&-", MOTORE_PROGRAMMA_NUDO};
  Processo processo(cartella, std::move(avvio));
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, caso.uscita);
  EXPECT_EQ(esito.errori, caso.errori);
  EXPECT_TRUE(esito.uscito && esito.stato == caso.stato) << descrivi(esito);
}

const programma::File kPaginaMancante = {{"elenco.txt", "manca.txt\n"}, {"dizionario.txt", ""}};

INSTANTIATE_TEST_SUITE_P(
    Guasti, IngressoGuasto,
    testing::Values(
        CasoIngresso{"cartella_al_prompt", kUnaPagina, Ingresso::cartella, kPrompt + kChiusura, 1,
                     causa(kLetturaIngresso, "si tratta di una cartella")},
        CasoIngresso{"chiuso_al_prompt", kUnaPagina, Ingresso::chiuso, kPrompt + kChiusura, 1,
                     causa(kLetturaIngresso, "descrittore chiuso o non valido")},
        CasoIngresso{"cartella_dopo_pagina_mancante", kPaginaMancante, Ingresso::cartella,
                     "Non trovo il file manca.txt\n", 1,
                     causa("manca.txt", kInesistente) + causa(kLetturaIngresso, "si tratta di una cartella")},
        CasoIngresso{"chiuso_dopo_pagina_mancante", kPaginaMancante, Ingresso::chiuso,
                     "Non trovo il file manca.txt\n", 1,
                     causa("manca.txt", kInesistente) + causa(kLetturaIngresso, "descrittore chiuso o non valido")},
        CasoIngresso{"cartella_dopo_dizionario_mancante",
                     {{"elenco.txt", "a.txt\n"}, {"a.txt", "sole\n"}},
                     Ingresso::cartella,
                     kDizionarioMancante,
                     1,
                     causa("dizionario.txt", kInesistente) + causa(kLetturaIngresso, "si tratta di una cartella")}),
    PerNome());

}  // namespace
