// UTF-8 folders (--utf8), the query that ignores case (-i) and the byte
// order mark, run as a user would: a few Italian pages in UTF-8 with
// guillemets, typographic apostrophes and accented capitals, and the same
// kind of pages in Windows-1252.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "programma.hpp"

using namespace std::string_literals;

namespace {

using namespace programma::testi;

using programma::Avvio;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::Processo;

// Three pages as an editor saves them in UTF-8: città in guillemets, at
// the start of a page with a capital, and plain; L’estate and un’altra with
// the typographic apostrophe; PERCHÉ and È in capitals.
const programma::File kPagineUtf8 = {
    {"elenco.txt", "piazza.txt\nstoria.txt\nlettera.txt\n"},
    {"dizionario.txt", "la\ndi\nil\ne\n"},
    {"piazza.txt",
     "Tutti parlano della \xC2\xAB" "citt\xC3\xA0\xC2\xBB nuova.\n"
     "L\xE2\x80\x99" "estate porta turisti \xE2\x80\x94 e rumore.\n"},
    {"storia.txt", "Citt\xC3\xA0 vecchia, porto antico.\n\xC3\x88 l\xE2\x80\x99ora del mercato.\n"},
    {"lettera.txt", "Cara Anna,\nla citt\xC3\xA0 dorme; PERCH\xC3\x89 non scrivi? Un\xE2\x80\x99" "altra volta.\n"},
};

// The program with these arguments and no standard input.
Esito avvia(const Cartella& cartella, std::vector<std::string> argomenti) {
  Avvio avvio;
  avvio.argomenti = std::move(argomenti);
  Processo processo(cartella, std::move(avvio));
  return processo.concludi();
}

struct CasoRicerca {
  std::string nome;
  std::vector<std::string> argomenti;
  std::string uscita;
};

class PagineUtf8 : public testing::TestWithParam<CasoRicerca> {};

// Whether `testo` is ASCII, or valid UTF-8 (two- and three-byte sequences
// are all these tests use).
bool ascii(const std::string& testo) {
  return std::all_of(testo.begin(), testo.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool utf8_valido(const std::string& testo) {
  for (std::size_t i = 0; i < testo.size(); ++i) {
    const auto c = static_cast<unsigned char>(testo[i]);
    const std::size_t seguito = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : 99;
    if (seguito == 99 || i + seguito >= testo.size()) return false;
    for (std::size_t k = 1; k <= seguito; ++k) {
      if ((static_cast<unsigned char>(testo[i + k]) & 0xC0) != 0x80) return false;
    }
    i += seguito;
  }
  return true;
}

TEST_P(PagineUtf8, RigheAttese) {
  std::vector<std::string> argomenti = GetParam().argomenti;
  const std::string& parola = argomenti.back();
  const bool utf8 = std::find(argomenti.begin(), argomenti.end(), "--utf8") != argomenti.end();
  if (programma::con_lanciatore() && !ascii(parola) && !(utf8 && utf8_valido(parola))) {
    GTEST_SKIP() << "Wine reads the command line in the locale's character set (UTF-8) and gives a Windows "
                    "program its arguments in the ANSI code page: only with --utf8 does a word outside ASCII "
                    "reach it as typed, and only when it is valid UTF-8";
  }
  const Cartella cartella(kPagineUtf8);
  argomenti.insert(argomenti.end() - 1, {"--senza-attesa", "-p"});
  const Esito esito = avvia(cartella, argomenti);
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_EQ(esito.uscita, GetParam().uscita);
  EXPECT_EQ(esito.errori, "");
}

const std::string kCitta = "citt\xC3\xA0";

// Each case's arguments end with the word asked for, after -p.
INSTANTIATE_TEST_SUITE_P(
    Utf8, PagineUtf8,
    testing::Values(
        // The three forms, newest page first, one line each.
        CasoRicerca{"CittaInOgniForma", {"--utf8", "-i", kCitta},
                    riga("lettera.txt", kCitta) + riga("storia.txt", "Citt\xC3\xA0") + riga("piazza.txt", kCitta)},
        CasoRicerca{"CittaInMaiuscolo", {"-i", "--utf8", "CITT\xC3\x80"},
                    riga("lettera.txt", kCitta) + riga("storia.txt", "Citt\xC3\xA0") + riga("piazza.txt", kCitta)},
        // With case: the guillemets no longer leave a byte on the word.
        CasoRicerca{"CittaConLeMaiuscole", {"--utf8", kCitta},
                    riga("lettera.txt", kCitta) + riga("piazza.txt", kCitta)},
        // Without --utf8 the pages are Windows-1252: « is C2 and a cut, so
        // piazza.txt's word keeps a byte.
        CasoRicerca{"CittaInWindows1252", {kCitta}, riga("lettera.txt", kCitta)},
        CasoRicerca{"CittaConUnByteInWindows1252", {"citt\xC3\xA0\xC2"}, riga("piazza.txt", "citt\xC3\xA0\xC2")},
        CasoRicerca{"CittaConUnByteInUtf8", {"--utf8", "citt\xC3\xA0\xC2"},
                    assente("citt\xC3\xA0\xC2") + "\n"},
        // The apostrophe cuts in UTF-8 only.
        CasoRicerca{"DopoLApostrofo", {"--utf8", "estate"}, riga("piazza.txt", "estate")},
        CasoRicerca{"DopoLApostrofoInWindows1252", {"estate"}, assente("estate") + "\n"},
        CasoRicerca{"PrimaDellApostrofo", {"--utf8", "-i", "un"}, riga("lettera.txt", "Un")},
        // The em dash is no delimiter: a word of its own.
        CasoRicerca{"Lineetta", {"--utf8", "\xE2\x80\x94"}, riga("piazza.txt", "\xE2\x80\x94")},
        CasoRicerca{"PercheConAccento", {"--utf8", "-i", "perch\xC3\xA9"}, riga("lettera.txt", "PERCH\xC3\x89")},
        CasoRicerca{"EAccentata", {"--utf8", "-i", "\xC3\xA8"}, riga("storia.txt", "\xC3\x88")},
        // The stop words are compared as they stand: "la", one of them,
        // is on no page in another case, so -i finds none.
        CasoRicerca{"ParolaVuota", {"--utf8", "-i", "LA"}, assente("LA") + "\n"},
        CasoRicerca{"LetteraPrimaDellApostrofo", {"--utf8", "-i", "l"},
                    riga("storia.txt", "l") + riga("piazza.txt", "L")},
        CasoRicerca{"PrimaParolaIntera", {"--utf8", "-i", "anna"}, riga("lettera.txt", "Anna")}),
    programma::PerNome());

// Words without the bytes that differ between the two sets give the same
// run with --utf8 as without: output, scratch file and status.
TEST(Utf8, SenzaByteDiversiTuttoUguale) {
  const programma::File pagine = {{"elenco.txt", "a.txt b.txt\n"},
                                  {"dizionario.txt", "il\n"},
                                  {"a.txt", "il mare, (calmo) e l'onda\n"},
                                  {"b.txt", "Mare calmo -- il porto!\n"}};
  for (const std::string parola : {"mare", "calmo", "onda", "Mare", "nave"}) {
    SCOPED_TRACE(parola);
    const Cartella senza(pagine);
    const Cartella con(pagine);
    const Esito atteso = avvia(senza, {"-p", parola});
    const Esito esito = avvia(con, {"--utf8", "-p", parola});
    EXPECT_EQ(esito.uscita, atteso.uscita);
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
    EXPECT_EQ(con.leggi("sito.txt"), senza.leggi("sito.txt"));
  }
}

// Windows-1252 pages with -i: the same letters by their single bytes, the
// word from standard input, which passes bytes as they are on every
// platform.
TEST(Maiuscole, PagineWindows1252) {
  const Cartella cartella({{"elenco.txt", "a.txt b.txt c.txt\n"},
                           {"dizionario.txt", ""},
                           {"a.txt", "Citt\xE0 di mare\n"},
                           {"b.txt", "la CITT\xC0 e la citt\xE0\n"},
                           {"c.txt", "\x8A" "ARDEGNA \x9A" "ardegna\n"}});
  struct Caso {
    std::string parola;
    std::string righe;
  };
  const std::vector<Caso> casi = {
      {"citt\xE0", riga("b.txt", "CITT\xC0") + riga("a.txt", "Citt\xE0")},
      {"\x9A" "ARDEGNA", riga("c.txt", "\x8A" "ARDEGNA")},
      {"MARE", riga("a.txt", "mare")},
      {"citta", assente("citta")},
  };
  for (const Caso& caso : casi) {
    Avvio avvio;
    avvio.argomenti = {"-i"};
    avvio.ingresso = caso.parola + "\n";
    Processo processo(cartella, std::move(avvio));
    EXPECT_EQ(processo.concludi().uscita, completo(caso.righe)) << caso.parola;
  }
}

// A byte order mark at the start of the page list or the dictionary is no
// part of the first name or stop word, in either set; at the start of a
// page it goes with --utf8, scratch file included, and stays without.
TEST(Bom, ElencoDizionarioEPagina) {
  const std::string bom = "\xEF\xBB\xBF";
  const programma::File pagine = {{"elenco.txt", bom + "mare.txt\r\nporto.txt\r\n"},
                                  {"dizionario.txt", bom + "il\r\nla\r\n"},
                                  {"mare.txt", "il mare\n"},
                                  {"porto.txt", bom + "Porto di mare\n"}};
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "--utf8" : "Windows-1252");
    const Cartella cartella(pagine);
    std::vector<std::string> argomenti = {"-p", "mare", "--senza-attesa"};
    if (utf8) argomenti.push_back("--utf8");
    Esito esito = avvia(cartella, argomenti);
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
    EXPECT_EQ(esito.uscita, riga("porto.txt", "mare") + riga("mare.txt", "mare"));
    EXPECT_EQ(cartella.leggi("sito.txt"), (utf8 ? "" : bom) + "Porto di mare ");
    argomenti[1] = "il";
    EXPECT_EQ(avvia(cartella, argomenti).uscita, assente("il") + "\n");
    argomenti[1] = "Porto";
    EXPECT_EQ(avvia(cartella, argomenti).uscita, utf8 ? riga("porto.txt", "Porto") : assente("Porto") + "\n");
  }
}

}  // namespace
