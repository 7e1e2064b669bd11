// InsiemeParole: a set of byte strings held as views. Checked against
// std::set on seeded random work, and on the cases that break hash sets:
// growth, reuse after svuota, words that differ in length or one byte only,
// the empty and the null view, long words whose keys are equal.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chiave_parola.hpp"
#include "insieme_parole.hpp"
#include "tabella_chiavi.hpp"

using namespace std::string_literals;

namespace {

TEST(InsiemeParole, InsertsOnceAndFindsByBytesNotByAddress) {
  InsiemeParole insieme;
  EXPECT_EQ(insieme.size(), 0u);
  EXPECT_FALSE(insieme.contiene("casa"));
  const std::string prima = "casa";
  const std::string seconda = "casa";  // same bytes, another buffer
  EXPECT_TRUE(insieme.inserisci(prima));
  EXPECT_FALSE(insieme.inserisci(seconda));
  EXPECT_TRUE(insieme.contiene(seconda));
  EXPECT_FALSE(insieme.contiene("cas"));
  EXPECT_FALSE(insieme.contiene("casale"));
  EXPECT_FALSE(insieme.contiene("Casa"));
  EXPECT_EQ(insieme.size(), 1u);
}

TEST(InsiemeParole, SvuotaEmptiesAndTheSetIsReusable) {
  InsiemeParole insieme;
  for (const char* parola : {"uno", "due", "tre"}) EXPECT_TRUE(insieme.inserisci(parola));
  insieme.svuota();
  EXPECT_EQ(insieme.size(), 0u);
  for (const char* parola : {"uno", "due", "tre"}) EXPECT_FALSE(insieme.contiene(parola)) << parola;
  EXPECT_TRUE(insieme.inserisci("due"));
  EXPECT_TRUE(insieme.contiene("due"));
  EXPECT_FALSE(insieme.contiene("uno"));
  EXPECT_EQ(insieme.size(), 1u);
  insieme.svuota();
  insieme.svuota();  // twice in a row is harmless
  EXPECT_EQ(insieme.size(), 0u);
}

// Far past the initial table, then emptied and filled again: every word
// inserted is found, none that was not, and the count is exact.
TEST(InsiemeParole, GrowsPastItsInitialTableAndKeepsEveryWord) {
  constexpr int kParole = 100000;
  std::vector<std::string> parole;
  // Appended: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string at -O3.
  for (int i = 0; i < kParole; ++i) parole.push_back(std::string("p").append(std::to_string(i)));
  std::vector<std::string> assenti;
  for (int i = 0; i < 1000; ++i) assenti.push_back(std::string("q").append(std::to_string(i)));

  InsiemeParole insieme;
  for (int giro = 0; giro < 2; ++giro) {
    for (const std::string& parola : parole) ASSERT_TRUE(insieme.inserisci(parola)) << parola;
    EXPECT_EQ(insieme.size(), parole.size());
    for (const std::string& parola : parole) ASSERT_TRUE(insieme.contiene(parola)) << parola;
    for (const std::string& parola : assenti) ASSERT_FALSE(insieme.contiene(parola)) << parola;
    for (const std::string& parola : parole) ASSERT_FALSE(insieme.inserisci(parola)) << parola;
    insieme.svuota();
    EXPECT_EQ(insieme.size(), 0u);
    for (const std::string& parola : parole) ASSERT_FALSE(insieme.contiene(parola)) << parola;
  }
}

// Groups of words that differ only in length (trailing NUL bytes, a block of
// eight bytes and one more) or in one byte above 0x7F: every word of a group
// is a word of its own.
TEST(InsiemeParole, WordsThatDifferInLengthOrInOneByteAreDistinct) {
  const std::vector<std::vector<std::string>> gruppi = {
      {"a"s, "a\0"s, "a\0\0"s, "\0"s, "\0\0"s},
      {"abcdefgh"s, "abcdefgh\0"s, "abcdefghi"s, "abcdefg"s, "abcdefgh\0\0\0\0\0\0\0\0"s},
      {"caf\xE8"s, "caf\xE9"s, "caf\x68"s, "caf"s},
      {"\x80"s, "\x00"s, "\xFF"s, "\x7F"s},
  };
  for (const auto& gruppo : gruppi) {
    for (std::size_t n = 1; n <= gruppo.size(); ++n) {
      InsiemeParole insieme;
      for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(insieme.inserisci(gruppo[i]));
      for (std::size_t i = 0; i < gruppo.size(); ++i) {
        EXPECT_EQ(insieme.contiene(gruppo[i]), i < n) << "word " << i << " of a group, " << n << " inserted";
      }
      EXPECT_EQ(insieme.size(), n);
    }
  }
}

// The empty word is a word like any other; a null view has the same (no)
// bytes, so it is the same word, and it must not make its cell read as free.
TEST(InsiemeParole, TheEmptyViewAndTheNullViewAreTheSameWord) {
  InsiemeParole insieme;
  EXPECT_FALSE(insieme.contiene(""));
  EXPECT_FALSE(insieme.contiene(std::string_view{}));
  EXPECT_TRUE(insieme.inserisci(std::string_view{}));
  EXPECT_EQ(insieme.size(), 1u);
  EXPECT_TRUE(insieme.contiene(""));
  EXPECT_TRUE(insieme.contiene(std::string_view{}));
  EXPECT_FALSE(insieme.inserisci(""));
  EXPECT_FALSE(insieme.contiene("a"));
  EXPECT_TRUE(insieme.inserisci("a"));
  EXPECT_EQ(insieme.size(), 2u);
  insieme.svuota();
  EXPECT_FALSE(insieme.contiene(""));
}

// Seeded random work on a small alphabet (so words repeat a lot), NUL and
// high bytes included, against std::set.
TEST(InsiemeParole, AgreesWithStdSetOnRandomWork) {
  const std::string alfabeto = "ab\0\xE8\xFF"s;
  for (unsigned seme = 1; seme <= 40; ++seme) {
    std::mt19937 caso(seme);
    std::vector<std::string> parole(4000);
    for (std::string& parola : parole) {
      const std::size_t lunghezza = caso() % 6;  // the empty word too
      for (std::size_t i = 0; i < lunghezza; ++i) parola += alfabeto[caso() % alfabeto.size()];
    }
    InsiemeParole insieme;
    std::set<std::string> modello;
    for (const std::string& parola : parole) {
      switch (caso() % 16) {
        case 0:
          insieme.svuota();
          modello.clear();
          break;
        case 1:
        case 2:
        case 3:
          ASSERT_EQ(insieme.contiene(parola), modello.count(parola) == 1) << "seed " << seme;
          break;
        default:
          ASSERT_EQ(insieme.inserisci(parola), modello.insert(parola).second) << "seed " << seme;
      }
      ASSERT_EQ(insieme.size(), modello.size()) << "seed " << seme;
    }
    for (const std::string& parola : modello) ASSERT_TRUE(insieme.contiene(parola)) << "seed " << seme;
  }
}

// A short word's key is the word: its bytes from the low byte, its length
// plus one on top. A long word's key has 0xFF on top, so no short word has it.
// Keys are given by the caller: two long words under one key are still two
// words, told apart by their bytes.
TEST(InsiemeParole, LongWordsWithEqualKeysAreToldApartByTheirBytes) {
  const std::uint64_t chiave = kChiaveLunga | 0x1234;
  const std::string uno = "parola lunga uno";
  const std::string due = "parola lunga due";
  InsiemeParole insieme;
  EXPECT_TRUE(insieme.inserisci(uno, chiave));
  EXPECT_FALSE(insieme.contiene(due, chiave));
  EXPECT_TRUE(insieme.contiene(std::string(uno), chiave));
  EXPECT_TRUE(insieme.inserisci(due, chiave));
  EXPECT_FALSE(insieme.inserisci(std::string(due), chiave));
  EXPECT_EQ(insieme.size(), 2u);
  {
    InsiemeParole::Inserimenti inserisci(insieme, 3);
    EXPECT_FALSE(inserisci(uno, chiave));
    EXPECT_TRUE(inserisci("parola lunga tre", chiave));
    EXPECT_FALSE(inserisci("parola lunga tre", chiave));
  }
  EXPECT_EQ(insieme.size(), 3u);
  EXPECT_TRUE(insieme.contiene("parola lunga tre"s, chiave));
}

// The duplicate filter's way: room for a page, then one insertion per word,
// page after page in one set, against std::set. Short and long words, many
// of them repeated, and pages far larger than the initial table.
TEST(InsiemeParole, InsertionsInARowAgreeWithStdSet) {
  const std::string alfabeto = "a\0\xE8"s;
  std::mt19937 caso(11);
  InsiemeParole insieme;
  for (int pagina = 0; pagina < 60; ++pagina) {
    std::vector<std::string> parole(caso() % 3 == 0 ? 5000 : caso() % 300);
    for (std::string& parola : parole) {
      const std::size_t lunghezza = caso() % 4 == 0 ? 8 + caso() % 3 : caso() % 5;
      for (std::size_t i = 0; i < lunghezza; ++i) parola += alfabeto[caso() % alfabeto.size()];
    }
    std::set<std::string> modello;
    insieme.svuota();
    {
      InsiemeParole::Inserimenti inserisci(insieme, parole.size());
      for (const std::string& parola : parole) {
        ASSERT_EQ(inserisci(parola, chiave_parola(parola)), modello.insert(parola).second)
            << "page " << pagina;
      }
    }
    ASSERT_EQ(insieme.size(), modello.size()) << "page " << pagina;
    for (const std::string& parola : modello) ASSERT_TRUE(insieme.contiene(parola)) << "page " << pagina;
    EXPECT_FALSE(insieme.contiene("b"));
    EXPECT_FALSE(insieme.contiene("bbbbbbbbbbbb"));
  }
}

// A seed stays through svuota and through growth: page after page of new
// words, pages large enough to grow the table several times, and after
// each page every seed word is found, as already there, and no page word.
// Growth that put the words back in table order would leave some seed
// word past a page word in its probe, lost once the page is emptied.
TEST(InsiemeParole, ASeedStaysThroughSvuotaAndGrowth) {
  std::vector<std::string> vuote;
  for (int i = 0; i < 300; ++i) vuote.push_back((i % 3 == 0 ? "seme lungo " : "s") + std::to_string(i));
  InsiemeParole seme;
  for (const std::string& parola : vuote) ASSERT_TRUE(seme.inserisci(parola));
  InsiemeParole insieme;
  insieme.inserisci("prima");  // sowing empties the set first
  insieme.semina(seme);
  EXPECT_EQ(insieme.seme(), vuote.size());
  EXPECT_FALSE(insieme.contiene("prima"));
  std::vector<std::string> parole;
  for (int pagina = 0; pagina < 6; ++pagina) {
    parole.clear();
    const int quante = 1000 << pagina;
    for (int i = 0; i < quante; ++i) parole.push_back((i % 4 == 0 ? "pagina lunga " : "p") + std::to_string(i));
    // One at a time, so that the table grows with page words in it.
    for (const std::string& parola : parole) ASSERT_TRUE(insieme.inserisci(parola));
    for (const std::string& parola : vuote) ASSERT_FALSE(insieme.inserisci(parola));
    ASSERT_EQ(insieme.size(), vuote.size() + parole.size());
    insieme.svuota();
    SCOPED_TRACE("page " + std::to_string(pagina));
    ASSERT_EQ(insieme.size(), vuote.size());
    for (const std::string& parola : vuote) ASSERT_TRUE(insieme.contiene(parola)) << parola;
    for (const std::string& parola : parole) ASSERT_FALSE(insieme.contiene(parola)) << parola;
  }
  // Sown again from an empty set: no seed left.
  insieme.semina(InsiemeParole());
  EXPECT_EQ(insieme.size(), 0u);
  EXPECT_FALSE(insieme.contiene(vuote.front()));
}

// The same where it is hardest: every word of one long key whose first
// cell is the table's last at every size, so that the probe wraps to the
// first cells. Growth that walked the old cells in order would put the
// first seed word, at the last cell, back after every page word.
TEST(InsiemeParole, ASeedWhoseProbeWrapsStaysThroughGrowth) {
  struct Cella {
    std::uint64_t chiave = 0;
  };
  constexpr std::uint64_t kMoltiplicatore = TabellaChiavi<Cella>::kMoltiplicatore;
  std::uint64_t inverso = kMoltiplicatore;  // Newton's steps to its inverse modulo 2^64
  for (int i = 0; i < 6; ++i) inverso *= 2 - kMoltiplicatore * inverso;
  std::uint64_t chiave = 0;
  for (std::uint64_t basso = 0; !(chiave >= kChiaveLunga); ++basso) {
    chiave = ((~std::uint64_t{0} << 40) | basso) * inverso;  // top 24 bits of the product all ones
  }
  std::vector<std::string> vuote;
  for (int i = 0; i < 20; ++i) vuote.push_back("seme numero " + std::to_string(i));
  InsiemeParole seme;
  for (const std::string& parola : vuote) ASSERT_TRUE(seme.inserisci(parola, chiave));
  InsiemeParole insieme;
  insieme.semina(seme);
  std::vector<std::string> parole;
  for (int i = 0; i < 2000; ++i) parole.push_back("pagina numero " + std::to_string(i));
  for (const std::string& parola : parole) ASSERT_TRUE(insieme.inserisci(parola, chiave));
  ASSERT_GT(insieme.celle(), std::size_t{4096});  // it grew with page words in it
  insieme.svuota();
  for (const std::string& parola : vuote) EXPECT_TRUE(insieme.contiene(parola, chiave)) << parola;
  for (const std::string& parola : parole) ASSERT_FALSE(insieme.contiene(parola, chiave)) << parola;
}

// A set's version changes with every change to it, copies and moves
// included, and never with a lookup; no two sets share one.
TEST(InsiemeParole, EveryChangeGivesANewVersion) {
  InsiemeParole insieme;
  std::set<std::uint64_t> viste = {insieme.versione()};
  const auto nuova = [&](const InsiemeParole& dopo) { return viste.insert(dopo.versione()).second; };
  insieme.inserisci("uno");
  EXPECT_TRUE(nuova(insieme));
  insieme.inserisci("uno");  // not added, but the set was open to change
  EXPECT_TRUE(nuova(insieme));
  const std::uint64_t prima = insieme.versione();
  EXPECT_TRUE(insieme.contiene("uno"));
  EXPECT_EQ(insieme.versione(), prima);
  InsiemeParole copia(insieme);
  EXPECT_TRUE(nuova(copia));
  EXPECT_EQ(insieme.versione(), prima);
  InsiemeParole mossa(std::move(copia));
  EXPECT_TRUE(nuova(mossa));
  EXPECT_TRUE(nuova(copia));  // NOLINT(bugprone-use-after-move): a moved-from set is changed too
  copia = insieme;
  EXPECT_TRUE(nuova(copia));
  insieme.svuota();
  EXPECT_TRUE(nuova(insieme));
  insieme.riserva(10);
  EXPECT_TRUE(nuova(insieme));
  insieme.semina(mossa);
  EXPECT_TRUE(nuova(insieme));
  EXPECT_TRUE(insieme.contiene("uno"));
  EXPECT_NE(insieme.versione(), 0u);
}

}  // namespace
