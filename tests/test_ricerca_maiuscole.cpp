// Unit tests of the query that ignores case: one line a page, newest first,
// across every chain, in both character sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

using namespace std::string_literals;

namespace {

using namespace aiuti;

// Files page k + 1's words, `pagine[k]`, and keeps the page names p1, p2...
class RicercaSenzaMaiuscole : public testing::Test {
 protected:
  void archivia(const std::vector<std::vector<std::string>>& pagine) {
    for (std::size_t i = 0; i < pagine.size(); ++i) {
      ListaDiProva prova(pagine[i]);
      archivia_pagina(indice, prova.lista, prova.chiavi, static_cast<std::int64_t>(i + 1));
    }
  }

  std::string cerca(std::string_view parola, Codifica codifica) {
    std::string uscita = "prima|";
    ricerca_senza_maiuscole(indice, parola, codifica, nome, uscita);
    return uscita;
  }

  Indice indice;
  std::string scritto;
  const NomePagina nome = [this](std::int64_t pagina) -> std::string_view {
    // Built in two steps: GCC 12 warns falsely (-Wrestrict) on a literal
    // joined to a string in an optimized build.
    scritto = std::to_string(pagina);
    scritto.insert(scritto.begin(), 'p');
    return scritto;
  };
};

TEST_F(RicercaSenzaMaiuscole, OneLineAPageNewestFirstFromEveryChain) {
  // "Casa", "casa", "CASA" and "CaSa" are in different chains.
  archivia({{"Casa", "mare"}, {"casa", "CASA"}, {"cane", "casale"}, {"CaSa"}, {"casa.", "case"}});
  struct Caso {
    std::string parola;
    std::string uscita;
  };
  const std::vector<Caso> casi = {
      // Page 2 holds two forms: its line shows the first in byte order.
      {"casa", "Nella pagina p4 abbiamo CaSa\nNella pagina p2 abbiamo CASA\nNella pagina p1 abbiamo Casa\n"},
      {"CASA", "Nella pagina p4 abbiamo CaSa\nNella pagina p2 abbiamo CASA\nNella pagina p1 abbiamo Casa\n"},
      {"MARE", "Nella pagina p1 abbiamo mare\n"},
      {"Casa.", "Nella pagina p5 abbiamo casa.\n"},
      {"cas", "La parola \"cas\" non compare in nessuna pagina"},
      {"CASALE", "Nella pagina p3 abbiamo casale\n"},
      {"Cose", "La parola \"Cose\" non compare in nessuna pagina"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(cerca(caso.parola, Codifica::windows_1252), "prima|" + caso.uscita) << caso.parola;
    EXPECT_EQ(cerca(caso.parola, Codifica::utf8), "prima|" + caso.uscita) << caso.parola;
  }
}

TEST_F(RicercaSenzaMaiuscole, AccentedCapitalsInEachCharacterSet) {
  archivia({{"citt\xE0", "citt\xC3\xA0"}, {"CITT\xC0", "Citt\xC3\xA0"}, {"CITT\xC3\x80"}, {"\x8Aok", "\xC5\xA0ok"}});
  EXPECT_EQ(cerca("Citt\xE0", Codifica::windows_1252),
            "prima|Nella pagina p2 abbiamo CITT\xC0\nNella pagina p1 abbiamo citt\xE0\n");
  EXPECT_EQ(cerca("CITT\xC3\x80", Codifica::utf8),
            "prima|Nella pagina p3 abbiamo CITT\xC3\x80\nNella pagina p2 abbiamo Citt\xC3\xA0\n"
            "Nella pagina p1 abbiamo citt\xC3\xA0\n");
  EXPECT_EQ(cerca("\x9Aok", Codifica::windows_1252), "prima|Nella pagina p4 abbiamo \x8Aok\n");
  EXPECT_EQ(cerca("\xC5\xA1OK", Codifica::utf8), "prima|Nella pagina p4 abbiamo \xC5\xA0ok\n");
}

TEST_F(RicercaSenzaMaiuscole, AnEmptyIndexGivesTheNotFoundLineWithTheWordAsAsked) {
  EXPECT_EQ(cerca("Citt\xC3\xA0", Codifica::utf8), "prima|La parola \"Citt\xC3\xA0\" non compare in nessuna pagina");
}

// Random words over capitals, small letters and bytes of UTF-8 letters,
// filed on pages one after another. The model walks the pages from the
// newest down and takes, of each, the words filed for it that fold like the
// query, and shows the first in byte order.
TEST_F(RicercaSenzaMaiuscole, AgreesWithAPageByPageScan) {
  const std::string alfabeto = "aAbB\xC3\x80\xA0\xC5\xB8\xBF\xE0\xC0"s;
  std::mt19937 caso(29);
  std::vector<std::vector<std::string>> pagine(60);
  for (auto& pagina : pagine) {
    std::set<std::string> diverse;
    for (int k = 0; k < 12; ++k) {
      std::string parola(1 + caso() % 4, 'a');
      for (char& c : parola) c = alfabeto[caso() % alfabeto.size()];
      diverse.insert(parola);
    }
    pagina.assign(diverse.begin(), diverse.end());
    std::shuffle(pagina.begin(), pagina.end(), caso);
  }
  archivia(pagine);
  std::size_t righe = 0;
  for (const Codifica codifica : {Codifica::windows_1252, Codifica::utf8}) {
    for (const auto& pagina : pagine) {
      for (const std::string& q : pagina) {
        std::string attesa;
        for (std::size_t k = pagine.size(); k-- > 0;) {
          std::vector<std::string> forme;
          for (const std::string& parola : pagine[k]) {
            if (ripiega(parola, codifica) == ripiega(q, codifica)) forme.push_back(parola);
          }
          if (forme.empty()) continue;
          const std::string& prima = *std::min_element(forme.begin(), forme.end());
          attesa += "Nella pagina p" + std::to_string(k + 1) + " abbiamo " + prima + "\n";
          ++righe;
        }
        ASSERT_EQ(cerca(q, codifica), "prima|" + attesa) << q;
      }
    }
  }
  EXPECT_GT(righe, 2000u);
}

}  // namespace
