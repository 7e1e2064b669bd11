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

// Files and their page texts.
struct Caso {
  std::string file;
  std::string pagina;
};
const std::vector<Caso>& casi_pagina() {
  static const std::vector<Caso> casi = {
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
  return casi;
}

// Files, their page texts in UTF-8 and in Windows-1252.
struct CasoBom {
  std::string file;
  std::string utf8;
  std::string windows_1252;
};
const std::vector<CasoBom>& casi_bom() {
  static const std::vector<CasoBom> casi = {
      {"\xEF\xBB\xBF" "Citt\xC3\xA0 vecchia\n", "Citt\xC3\xA0 vecchia ", "\xEF\xBB\xBF" "Citt\xC3\xA0 vecchia "},
      {"\xEF\xBB\xBF\r\n  uno", "uno ", "\xEF\xBB\xBF uno "},
      {"\xEF\xBB\xBF", "", "\xEF\xBB\xBF "},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx ", "\xEF\xBB\xBF\xEF\xBB\xBFx "},
      {" \xEF\xBB\xBFuno", "\xEF\xBB\xBFuno ", "\xEF\xBB\xBFuno "},
  };
  return casi;
}

TEST_F(TestoPagina, IsTheWordsEachFollowedByOneBlank) {
  ASSERT_EQ(kEsempioPagina.size(), 28u);
  // One storage for every case, as from page to page: nothing of a longer
  // page text may be left behind.
  std::string pagina = std::string(500, '#');
  for (const Caso& caso : casi_pagina()) {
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
  std::string pagina;
  for (const CasoBom& caso : casi_bom()) {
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

// The page text is written many bytes at a time, with runs of white space
// cut out within a turn and across two. The code the program runs, the
// widest this processor has: every text of ten bytes over a word byte, a
// blank and a carriage return, then random texts over every kind of byte,
// each against the plain model: the first in one storage reused from text
// to text, the others each in new storage, so that a write past the page
// text's room meets the end of its allocation.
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

// Each code set on its own, against the plain model, where this processor
// runs it: the tables above, every text of ten bytes over a word byte, a
// blank and a carriage return, alone and after 59 bytes so that it crosses
// byte 64, and random pages of every length from 0 to 200 bytes and a few
// long ones, whose runs of white space and of word bytes cross the turns of
// 8, 16 and 64 bytes, at the page's start and end too. Each random page
// goes in new storage, so that a store past the room made meets the end of
// its allocation.
class OgniIstruzioni : public testing::TestWithParam<Istruzioni> {
 protected:
  void SetUp() override {
    if (GetParam() != Istruzioni::portabili && istruzioni_cpu() != GetParam()) {
      GTEST_SKIP() << "this processor or this build lacks AVX-512 (F, BW, VBMI, VBMI2)";
    }
  }

  std::string testo(std::string_view file, Codifica codifica = Codifica::windows_1252) {
    std::string pagina;
    testo_pagina(file, pagina, codifica, GetParam());
    return pagina;
  }
};

TEST_P(OgniIstruzioni, MatchesThePlainModelOnTheTables) {
  std::string pagina = std::string(500, '#');
  for (const Caso& caso : casi_pagina()) {
    testo_pagina(caso.file, pagina, Codifica::windows_1252, GetParam());
    EXPECT_EQ(pagina, modello::testo_pagina(caso.file)) << caso.file;
  }
  for (const CasoBom& caso : casi_bom()) {
    for (const Codifica codifica : {Codifica::utf8, Codifica::windows_1252}) {
      testo_pagina(caso.file, pagina, codifica, GetParam());
      EXPECT_EQ(pagina, modello::testo_pagina(caso.file, codifica == Codifica::utf8)) << caso.file;
    }
  }
}

TEST_P(OgniIstruzioni, MatchesThePlainModelOnEveryShortText) {
  const char tre[] = {'a', ' ', '\r'};
  for (const std::string& prima : {""s, std::string(58, 'x') + ' '}) {
    std::string file = prima + std::string(10, ' ');
    std::string pagina;
    for (int n = 0; n < 59049; ++n) {
      for (std::size_t k = 0, resto = static_cast<std::size_t>(n); k < 10; ++k, resto /= 3) {
        file[prima.size() + k] = tre[resto % 3];
      }
      testo_pagina(file, pagina, Codifica::windows_1252, GetParam());
      ASSERT_EQ(pagina, modello::testo_pagina(file)) << file;
    }
  }
}

// A page of `n` bytes: runs of white space and of word bytes in turn, the
// first of either kind, most short as in prose and one in four up to 130
// bytes long. Word bytes are ASCII, bytes from 0x80 on, and 0x89 to 0x8D,
// whose low seven bits are white space.
std::string pagina_a_caso(std::size_t n, std::mt19937& caso) {
  const std::string bianchi = " \t\n\v\f\r";
  const std::string ascii = "ab\0\x08\x0e\x1f!\x7f"s;
  std::string pagina;
  for (bool bianco = caso() % 2 == 0; pagina.size() < n; bianco = !bianco) {
    const std::size_t corsa = caso() % 4 == 0 ? 1 + caso() % 130 : 1 + caso() % (bianco ? 3 : 12);
    for (std::size_t i = 0; i < corsa && pagina.size() < n; ++i) {
      switch (bianco ? 3 : caso() % 3) {
        case 0: pagina += ascii[caso() % ascii.size()]; break;
        case 1: pagina += static_cast<char>(0x80 + caso() % 0x80); break;
        case 2: pagina += static_cast<char>(0x89 + caso() % 5); break;
        default: pagina += bianchi[caso() % bianchi.size()]; break;
      }
    }
  }
  return pagina;
}

TEST_P(OgniIstruzioni, MatchesThePlainModelOnRandomPages) {
  std::mt19937 caso(11);
  for (std::size_t n = 0; n <= 200; ++n) {
    for (int volta = 0; volta < 50; ++volta) {
      const std::string file = pagina_a_caso(n, caso);
      ASSERT_EQ(testo(file), modello::testo_pagina(file)) << file;
    }
  }
  for (const std::size_t n : {1000u, 4095u, 4096u, 65537u, 1000003u}) {
    const std::string file = pagina_a_caso(n, caso);
    ASSERT_EQ(testo(file), modello::testo_pagina(file)) << n << " bytes";
    ASSERT_EQ(testo("\xEF\xBB\xBF" + file, Codifica::utf8), modello::testo_pagina(file)) << n << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(TestoPagina, OgniIstruzioni, testing::Values(Istruzioni::portabili, Istruzioni::avx512),
                         [](const testing::TestParamInfo<Istruzioni>& codice) {
                           return codice.param == Istruzioni::portabili ? "portabili" : "avx512";
                         });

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
