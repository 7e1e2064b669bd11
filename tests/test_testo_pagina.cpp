// Unit tests of the page text: the words each followed by one blank, against
// the fuzzers' plain model, and a page that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"
#include "modello.hpp"
#include "spazio_file.hpp"

using namespace std::string_literals;

namespace {

using namespace aiuti;

using TestoPagina = CartellaDiProva;

TEST_F(TestoPagina, IsTheWordsEachFollowedByOneBlank) {
  struct Caso {
    std::string file;
    std::string pagina;
  };
  const std::vector<Caso> casi = {
      {kEsempio, kEsempioPagina},
      {"Ciao, mondo!\r\nL'acqua  calda.\r\n", kEsempioPagina},
      {"\n\n  \tCiao,\vmondo!\f\fL'acqua\r\r\ncalda.", kEsempioPagina},
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"a\0b \x1A\xE0"s, "a\0b \x1A\xE0 "s},
      {"uno", "uno "},
      // Already a page text but for one byte: a leading form feed, a
      // closing blank missing, a doubled blank, a tab among single blanks.
      {"\funo due ", "uno due "},
      {"uno due", "uno due "},
      {"otto byt  e poi ancora ", "otto byt e poi ancora "},
      {"sette b  otto ", "sette b otto "},
      {"una riga di parole\tcon un tab e blank singoli ", "una riga di parole con un tab e blank singoli "},
      // Bytes whose low seven bits are white space are word bytes.
      {"\x89\x8a\x8b\x8c\x8d\xa0\x89\x8a\x8b\x8c x", "\x89\x8a\x8b\x8c\x8d\xa0\x89\x8a\x8b\x8c x "},
  };
  ASSERT_EQ(kEsempioPagina.size(), 28u);
  // One storage for every case, as from page to page: nothing of a longer
  // page text may be left behind.
  std::string pagina = std::string(500, '#');
  for (const Caso& caso : casi) {
    testo_pagina(caso.file, pagina);
    EXPECT_EQ(pagina, caso.pagina) << caso.file;
    scrivi("pagina.txt", caso.file);
    pagina.assign(300, '#');
    testostringa("pagina.txt", pagina);
    EXPECT_EQ(pagina, caso.pagina) << caso.file;
  }
}

// UTF-8 text loses a byte order mark at its start; Windows-1252 text keeps
// its bytes, which are three letters there.
TEST_F(TestoPagina, AByteOrderMarkGoesInUtf8Only) {
  struct Caso {
    std::string file;
    std::string utf8;
    std::string windows_1252;
  };
  const std::vector<Caso> casi = {
      {"\xEF\xBB\xBF" "Citt\xC3\xA0 vecchia\n", "Citt\xC3\xA0 vecchia ", "\xEF\xBB\xBF" "Citt\xC3\xA0 vecchia "},
      {"\xEF\xBB\xBF\r\n  uno", "uno ", "\xEF\xBB\xBF uno "},
      {"\xEF\xBB\xBF", "", "\xEF\xBB\xBF "},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx ", "\xEF\xBB\xBF\xEF\xBB\xBFx "},
      {" \xEF\xBB\xBFuno", "\xEF\xBB\xBFuno ", "\xEF\xBB\xBFuno "},
  };
  std::string pagina;
  for (const Caso& caso : casi) {
    for (const auto& [codifica, attesa] :
         {std::pair{Codifica::utf8, caso.utf8}, std::pair{Codifica::windows_1252, caso.windows_1252}}) {
      testo_pagina(caso.file, pagina, codifica);
      EXPECT_EQ(pagina, attesa) << caso.file;
      scrivi("pagina.txt", caso.file);
      testostringa("pagina.txt", pagina, codifica);
      EXPECT_EQ(pagina, attesa) << caso.file;
    }
  }
}

// The page text is written eight bytes at a time, with runs of white space
// cut out within a run of eight and across two: every text of ten bytes
// over a word byte, a blank and a carriage return, then random texts over
// every kind of byte, each against the plain model: the first in one
// storage reused from text to text, the others each in new storage, so
// that a write past the page text's room meets the end of its allocation.
TEST(TestoPaginaModello, MatchesThePlainModelOnEveryText) {
  std::string pagina;
  std::string testo(10, ' ');
  const char tre[] = {'a', ' ', '\r'};
  for (int n = 0; n < 59049; ++n) {
    for (int k = 0, resto = n; k < 10; ++k, resto /= 3) testo[static_cast<std::size_t>(k)] = tre[resto % 3];
    testo_pagina(testo, pagina);
    ASSERT_EQ(pagina, modello::testo_pagina(testo)) << testo;
  }
  const std::string alfabeto = " \t\n\v\f\r  ab\0\x89\x8a\x8d\xa0\xe0\x1f\x0e\x08"s;
  std::mt19937 caso(7);
  for (int n = 0; n < 20000; ++n) {
    testo.resize(caso() % 100);
    for (char& c : testo) c = alfabeto[caso() % alfabeto.size()];
    std::string nuova;
    testo_pagina(testo, nuova);
    ASSERT_EQ(nuova, modello::testo_pagina(testo)) << testo;
  }
}

TEST_F(TestoPagina, APageThatCannotBeReadStopsTheRun) {
  std::filesystem::create_directory("cartella");
  scrivi("presente.txt", "parole");
  for (const std::string& nome : {"assente.txt"s, "cartella"s, "presente.txt\0altro"s}) {
    std::string pagina;
    SpazioFile byte;
    for (const auto& leggi : {std::function<void()>([&] { testostringa(nome, pagina); }),
                              std::function<void()>([&] { leggi_pagina(nome, byte); })}) {
      const auto arresto = arresto_di(leggi);
      ASSERT_TRUE(arresto) << nome;
      EXPECT_EQ(arresto->messaggio, "Non trovo il file " + nome + "\n");
      EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
    }
  }
}

}  // namespace
