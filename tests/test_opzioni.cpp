// The command line: -h/--help and -V/--version answer and end the run
// without touching a file or reading standard input; an unknown option, or
// -p without its word, ends it with status 2 and one line on standard error,
// touching no file either; --senza-attesa leaves out the key wait; -p gives
// the word, with no prompt and standard input unread; any other argument is
// ignored. (--utf8 and -i: test_utf8.cpp.)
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
const std::string kUso =
    "motore_ricerca [--senza-attesa] [--utf8] [-i | --ignora-maiuscole] [-p PAROLA | --parola PAROLA] "
    "[-h | --help | -V | --version]";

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
    EXPECT_EQ(esito.uscita.rfind("Uso: " + kUso + "\n", 0), 0u) << esito.uscita;
    for (const char* voce : {"elenco.txt", "dizionario.txt", "sito.txt", "standard input", "standard output",
                             "Stato di uscita", "  0  ", "  1  ", "  2  ", "-h, --help", "-V, --version",
                             "--senza-attesa", "--utf8", "-i, --ignora-maiuscole", "-p, --parola PAROLA",
                             "Premi un tasto per uscire"}) {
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
                                         CasoOpzione{{"-h"}, true}, CasoOpzione{{"-V"}, false},
                                         CasoOpzione{{"altro", "--help"}, true},
                                         CasoOpzione{{"--version", "--help"}, false},
                                         CasoOpzione{{"--help", "--version"}, true},
                                         CasoOpzione{{"-V", "-h"}, false}, CasoOpzione{{"-h", "--version"}, true},
                                         CasoOpzione{{"--senza-attesa", "-h"}, true},
                                         CasoOpzione{{"-", "x", "-V", "--senza-attesa"}, false}));

const programma::File kPagine = {
    {"elenco.txt", "a.txt b.txt\n"}, {"dizionario.txt", "il\n"}, {"a.txt", "il mare\n"}, {"b.txt", "mare calmo\n"}};

std::string elenca(const std::vector<std::string>& argomenti) {
  std::string elenco;
  for (const std::string& argomento : argomenti) elenco += "[" + argomento + "] ";
  return elenco;
}

// Any other argument leaves the run as it is without arguments: the same
// output, status and scratch file, and the same failure in an empty folder.
// So does --senza-attesa where there is no console: there is no wait to
// leave out.
TEST(Opzioni, AltriArgomentiIgnorati) {
  const programma::File& pagine = kPagine;
  for (const std::vector<std::string>& argomenti :
       {std::vector<std::string>{"x"}, {""}, {"-"}, {"--"}, {"--", "-x", "--help"}, {"pagina.txt", "C:\\file.txt"},
        {"--senza-attesa"}, {"x", "--senza-attesa", "--"}}) {
    SCOPED_TRACE(elenca(argomenti));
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

// An unknown option, wherever it stands and whatever else is given: one
// line on standard error naming the first unknown one, status 2, nothing on
// standard output, standard input unread and no file touched, not even
// sito.txt beside the pages.
struct CasoSconosciuta {
  std::vector<std::string> argomenti;
  std::string mostrata;  // as the line shows the first unknown option
};

void PrintTo(const CasoSconosciuta& caso, std::ostream* flusso) { *flusso << elenca(caso.argomenti); }

class Sconosciuta : public testing::TestWithParam<CasoSconosciuta> {};

TEST_P(Sconosciuta, UnaRigaDUsoEStato2) {
  if (programma::con_lanciatore() && !solo_ascii(GetParam().mostrata)) {
    GTEST_SKIP() << "Wine reads the command line in the locale's character set and gives the program a '?' "
                    "for a byte that is not UTF-8";
  }
  const std::string riga = "motore_ricerca: opzione sconosciuta " + GetParam().mostrata + "; uso: " + kUso + "\n";
  for (const bool con_pagine : {false, true}) {
    SCOPED_TRACE(con_pagine ? "beside the pages" : "in an empty folder");
    const Cartella cartella(con_pagine ? kPagine : programma::File{});
    const Esito esito = avvia(cartella, GetParam().argomenti);
    EXPECT_TRUE(esito.uscito && esito.stato == 2) << descrivi(esito);
    EXPECT_EQ(esito.uscita, "");
    EXPECT_EQ(esito.errori, riga);
    if (con_pagine) {
      EXPECT_FALSE(cartella.esiste("sito.txt"));
    } else {
      EXPECT_TRUE(vuota(cartella));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Opzioni, Sconosciuta,
    testing::Values(CasoSconosciuta{{"-x"}, "-x"}, CasoSconosciuta{{"--hlep"}, "--hlep"},
                    CasoSconosciuta{{"--aiuto", "x"}, "--aiuto"}, CasoSconosciuta{{"--help=1"}, "--help=1"},
                    CasoSconosciuta{{"-version"}, "-version"}, CasoSconosciuta{{"-hV"}, "-hV"},
                    CasoSconosciuta{{"-H"}, "-H"}, CasoSconosciuta{{"---"}, "---"},
                    CasoSconosciuta{{"--senza-attesa=1"}, "--senza-attesa=1"},
                    // Before or after the options that answer, the line comes all the same.
                    CasoSconosciuta{{"--help", "--hlep"}, "--hlep"}, CasoSconosciuta{{"-v", "--version"}, "-v"},
                    CasoSconosciuta{{"x", "--senza-attesa", "-q", "-z"}, "-q"},
                    CasoSconosciuta{{"-x", "--", "-y"}, "-x"},
                    // Control bytes would break the line: they show as '?'.
                    CasoSconosciuta{{"-a\nb\x1b[2J\x7f"}, "-a?b?[2J?"},
                    CasoSconosciuta{{"-citt\xe0"}, "-citt\xe0"}));

// The word from the command line: no prompt, standard input never read
// (it stays open, so a program that read it would run into the time limit),
// the word the first one of its argument; with --senza-attesa no closing
// text either, only a line break after the not-found line.
struct CasoParola {
  std::string nome;
  std::vector<std::string> argomenti;
  std::string uscita;
};

class Parola : public testing::TestWithParam<CasoParola> {};

TEST_P(Parola, NienteDomandaNienteIngresso) {
  const Cartella cartella(kPagine);
  const Esito esito = avvia(cartella, GetParam().argomenti);
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_EQ(esito.uscita, GetParam().uscita);
  EXPECT_EQ(esito.errori, "");
  EXPECT_EQ(cartella.leggi("sito.txt"), "mare calmo ");
}

const std::string kMare = riga("b.txt", "mare") + riga("a.txt", "mare");

INSTANTIATE_TEST_SUITE_P(
    Opzioni, Parola,
    testing::Values(CasoParola{"Breve", {"-p", "mare", "--senza-attesa"}, kMare},
                    CasoParola{"Lunga", {"--senza-attesa", "--parola", "mare"}, kMare},
                    CasoParola{"ConUguale", {"--parola=mare", "--senza-attesa"}, kMare},
                    CasoParola{"Assente", {"-p", "nave", "--senza-attesa"}, assente("nave") + "\n"},
                    CasoParola{"ParolaVuotaConUguale", {"--parola=", "--senza-attesa"}, ""},
                    // Without --senza-attesa the closing text stays; no
                    // console here, so nothing waits.
                    CasoParola{"ConChiusura", {"-p", "mare"}, kMare + kChiusura},
                    CasoParola{"AssenteConChiusura", {"-p", "nave"}, assente("nave") + kChiusura},
                    // The first word of the argument, as from standard input.
                    CasoParola{"PrimaParola", {"-p", " \tmare calmo", "--senza-attesa"}, kMare},
                    CasoParola{"SoloSpazi", {"-p", "  ", "--senza-attesa"}, ""},
                    // The argument after -p is the word whatever it holds.
                    CasoParola{"ParolaComeOpzione", {"-p", "-x", "--senza-attesa"}, assente("-x") + "\n"},
                    CasoParola{"ParolaDoppioTrattino", {"-p", "--", "--senza-attesa"}, assente("--") + "\n"},
                    CasoParola{"UltimaVale", {"-p", "nave", "-p", "calmo", "--senza-attesa"}, riga("b.txt", "calmo")},
                    CasoParola{"AltriArgomentiIgnorati", {"x", "-p", "mare", "pagina.txt", "--senza-attesa"}, kMare},
                    // After "--" it is no option: the word comes from
                    // standard input, after the prompt.
                    CasoParola{"DopoDoppioTrattino", {"--", "-p", "nave"}, completo(kMare)}),
    programma::PerNome());

// A page that cannot be read ends the run as ever, but with no character
// read from standard input: it stays open and the run still ends.
TEST(Opzioni, ParolaConPaginaMancante) {
  const Cartella cartella({{"elenco.txt", "a.txt manca.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "mare\n"}});
  const Esito esito = avvia(cartella, {"-p", "mare"});
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  EXPECT_EQ(esito.uscita, "Non trovo il file manca.txt\n");
}

// -p or --parola as the last argument: a usage error, reported like an
// unknown option, after any unknown option before it.
TEST(Opzioni, ParolaMancante) {
  struct Caso {
    std::vector<std::string> argomenti;
    std::string riga;
  };
  const std::vector<Caso> casi = {
      {{"-p"}, "manca la parola dopo -p"},
      {{"--senza-attesa", "--parola"}, "manca la parola dopo --parola"},
      {{"--help", "-p"}, "manca la parola dopo -p"},
      {{"-y", "-p"}, "opzione sconosciuta -y"},
      {{"-p", "mare", "-p"}, "manca la parola dopo -p"},
      {{"-p", "-z"}, ""},  // -z is the word: no error
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(elenca(caso.argomenti));
    const Cartella cartella(kPagine);
    const Esito esito = avvia(cartella, caso.argomenti);
    if (caso.riga.empty()) {
      EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
      continue;
    }
    EXPECT_TRUE(esito.uscito && esito.stato == 2) << descrivi(esito);
    EXPECT_EQ(esito.uscita, "");
    EXPECT_EQ(esito.errori, "motore_ricerca: " + caso.riga + "; uso: " + kUso + "\n");
    EXPECT_FALSE(cartella.esiste("sito.txt"));
  }
}

}  // namespace
