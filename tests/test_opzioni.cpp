// The command line: --help and --version answer and end the run without
// touching a file or reading standard input; any other argument is ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "programma.hpp"

namespace {

using namespace programma::testi;

using programma::Avvio;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::Processo;

const std::string kVersione = std::string("motore_ricerca ") + MOTORE_VERSIONE_ATTESA + "\n";

// Standard input stays open: a program that read it would run into the time
// limit instead of ending.
Esito avvia(const Cartella& cartella, std::vector<std::string> argomenti) {
  Avvio avvio = programma::interattivo("mare\n");
  avvio.argomenti = std::move(argomenti);
  Processo processo(cartella, std::move(avvio));
  return processo.concludi();
}

bool vuota(const Cartella& cartella) { return std::filesystem::is_empty(cartella.percorso()); }

bool solo_ascii(const std::string& testo) {
  return std::all_of(testo.begin(), testo.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct CasoOpzione {
  std::vector<std::string> argomenti;
  bool aiuto;  // else the version
};

void PrintTo(const CasoOpzione& caso, std::ostream* flusso) {
  for (const std::string& argomento : caso.argomenti) *flusso << argomento << ' ';
}

class Opzione : public testing::TestWithParam<CasoOpzione> {};

// Run in an empty folder, which must stay empty: without elenco.txt a run
// would end on its message and status 1, and would never write sito.txt.
TEST_P(Opzione, RispondeEdEsceSenzaToccareFile) {
  const Cartella cartella;
  const Esito esito = avvia(cartella, GetParam().argomenti);
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_EQ(esito.errori, "");
  EXPECT_TRUE(vuota(cartella));
  if (GetParam().aiuto) {
    EXPECT_EQ(esito.uscita.rfind("Uso: motore_ricerca [--help | --version]\n", 0), 0u) << esito.uscita;
    for (const char* voce : {"elenco.txt", "dizionario.txt", "sito.txt", "standard input", "standard output",
                             "Stato di uscita", "  0  ", "  1  ", "--version"}) {
      EXPECT_NE(esito.uscita.find(voce), std::string::npos) << voce << " missing from:\n" << esito.uscita;
    }
    EXPECT_EQ(esito.uscita.back(), '\n');
    // Plain ASCII shows alike in every console's character set.
    EXPECT_TRUE(solo_ascii(esito.uscita));
  } else {
    EXPECT_EQ(esito.uscita, kVersione);
  }
}

INSTANTIATE_TEST_SUITE_P(Opzioni, Opzione,
                         testing::Values(CasoOpzione{{"--help"}, true}, CasoOpzione{{"--version"}, false},
                                         CasoOpzione{{"altro", "--help"}, true},
                                         CasoOpzione{{"--version", "--help"}, false},
                                         CasoOpzione{{"--help", "--version"}, true}));

// Any other argument leaves the run as it is without arguments: the same
// output, status and scratch file, and the same failure in an empty folder.
TEST(Opzioni, AltriArgomentiIgnorati) {
  const programma::File pagine = {{"elenco.txt", "a.txt b.txt\n"},
                                  {"dizionario.txt", "il\n"},
                                  {"a.txt", "il mare\n"},
                                  {"b.txt", "mare calmo\n"}};
  for (const std::vector<std::string>& argomenti :
       {std::vector<std::string>{"-h"}, {"--aiuto", "x"}, {"--help=1"}, {"-version"}, {""}}) {
    SCOPED_TRACE(argomenti.front());
    const Cartella senza(pagine);
    const Cartella con(pagine);
    const Esito atteso = avvia(senza, {});
    const Esito esito = avvia(con, argomenti);
    EXPECT_EQ(esito.uscita, kPrompt + "Nella pagina b.txt abbiamo mare\nNella pagina a.txt abbiamo mare\n" + kChiusura);
    EXPECT_EQ(esito.uscita, atteso.uscita);
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
    EXPECT_EQ(con.leggi("sito.txt"), senza.leggi("sito.txt"));

    const Cartella vuota_con;
    const Esito fallito = avvia(vuota_con, argomenti);
    EXPECT_EQ(fallito.uscita, kElencoMancante);
    EXPECT_TRUE(fallito.uscito && fallito.stato == 1) << descrivi(fallito);
  }
}

}  // namespace
