// The index's threads cut, filter and file pages: the index they leave must
// be, node by node, the one the page text, the tokenizer, the two filters
// and the filing build page after page on one thread, whatever the ring
// does on the way (full, over its byte bound, empty, stopped early) and
// however many cutters and filers there are.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "aiuti_unita.hpp"
#include "filiera/filiera.hpp"
#include "libre.hpp"
#include "sorveglianza.hpp"

namespace {

using aiuti::Catene;
using aiuti::catene;

// A page text of `parole` words drawn from a small vocabulary, so that
// pages repeat words and hold stop words; one word in three is long.
std::string pagina_casuale(std::mt19937& caso, std::size_t parole) {
  std::string testo;
  for (std::size_t i = 0; i < parole; ++i) {
    const auto n = caso() % 400;
    // Appended: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string at -O3.
    testo.append("p").append(std::to_string(n)).append(n % 3 == 0 ? "lunghissimaparola " : " ");
  }
  return testo;
}

std::shared_ptr<const ParoleVuote> vuote_di(std::initializer_list<std::string_view> parole) {
  std::string testo;
  for (std::string_view parola : parole) testo += std::string(parola) + "\n";
  return std::make_shared<const ParoleVuote>(std::move(testo));
}

struct Pagina {
  std::string html;
  std::shared_ptr<const ParoleVuote> vuote;
};

std::vector<Pagina> pagine_casuali(unsigned seme, std::size_t quante, std::size_t parole) {
  std::mt19937 caso(seme);
  const auto vuote = vuote_di({"p0", "p1", "p2", "p3lunghissimaparola", "p10"});
  std::vector<Pagina> pagine;
  for (std::size_t k = 0; k < quante; ++k) pagine.push_back({pagina_casuale(caso, parole), vuote});
  return pagine;
}


// The index one thread builds from the same pages.
Catene in_sequenza(const std::vector<Pagina>& pagine) {
  Indice indice;
  InsiemeParole visti;
  Lista argv;
  Chiavi chiavi;
  std::string testo;
  for (std::size_t k = 0; k < pagine.size(); ++k) {
    // On one thread, with the keys computed from the words, not taken from
    // the tokenizer.
    testo_pagina(pagine[k].html, testo);
    std::int64_t token = taglia_token(testo, argv, chiavi);
    chiavi = chiavi_di(argv, token);
    token = filtra_parole_vuote(argv, token, pagine[k].vuote->parole, chiavi);
    confronta(argv, token, visti, chiavi);
    archivia_pagina(indice, argv, chiavi, static_cast<std::int64_t>(k + 1));
  }
  return catene(indice);
}

// How the page loop hands a page over: its bytes as read back, or its page
// text flagged as such (the scratch file read back as written), or one and
// the other in turn.
enum class Modo { byte_letti, testo_pagina, alterni };
constexpr Modo kModi[] = {Modo::byte_letti, Modo::testo_pagina, Modo::alterni};
const char* nome_di(Modo modo) {
  switch (modo) {
    case Modo::byte_letti: return "bytes as read";
    case Modo::testo_pagina: return "page text";
    case Modo::alterni: return "in turn";
  }
  return "";
}

// Hands over every page, as the page loop does.
void consegna(Filiera& filiera, const std::vector<Pagina>& pagine, Modo modo = Modo::byte_letti) {
  SpazioFile html;
  std::string testo;
  for (std::size_t k = 0; k < pagine.size(); ++k) {
    const bool come_testo = modo == Modo::testo_pagina || (modo == Modo::alterni && k % 2 == 1);
    if (come_testo) {
      testo_pagina(pagine[k].html, testo);
      aiuti::assegna(html, testo);
    } else {
      aiuti::assegna(html, pagine[k].html);
    }
    filiera.consegna(static_cast<std::int64_t>(k + 1), html,
                          come_testo ? Contenuto::testo_pagina : Contenuto::byte_letti, pagine[k].vuote);
    // The page loop reads its next page into what came back, while the
    // threads may still be filing the pages they hold.
    if (html.capacity() > 0) std::memset(html.data(), '#', html.capacity());
  }
}

OpzioniFiliera opzioni(LimitiCoda limiti, Squadra squadra, Esecuzione esecuzione = Esecuzione::thread_propri) {
  OpzioniFiliera scelte;
  scelte.limiti = limiti;
  scelte.squadra = squadra;
  scelte.esecuzione = esecuzione;
  return scelte;
}

const LimitiCoda kLimiti = OpzioniFiliera{}.limiti;

// One cutter and one filer; several; more cutters than places; a filer for
// every chain; more filers than chains, which is bounded to one a chain.
const Squadra kSquadre[] = {{1, 1}, {3, 1}, {1, 4}, {4, 3}, {20, 2}, {2, kSecchi}, {2, 200}};

std::string nome_di(Squadra squadra) {
  return std::to_string(squadra.tagliatori) + " cutters, " + std::to_string(squadra.archivisti) + " filers";
}

// The threads and the page loop wait on each other: under a watchdog.
Catene dalla_filiera(const std::vector<Pagina>& pagine, const OpzioniFiliera& scelte = {},
                     Modo modo = Modo::byte_letti) {
  Indice indice;
  sorveglianza::sorvegliato([&] {
    Filiera filiera(indice, scelte);
    consegna(filiera, pagine, modo);
    filiera.concludi();
  });
  return catene(indice);
}

TEST(Filiera, BuildsTheIndexOneThreadBuilds) {
  struct Caso {
    const char* nome;
    std::size_t pagine;
    std::size_t parole;
  };
  // From fewer pages than the queue holds to many times its length, down
  // to pages of one or two words.
  const Caso casi[] = {{"nessuna", 0, 0},     {"una", 1, 50},     {"poche", 5, 300},
                       {"molte", 500, 200}, {"corte", 40, 1}, {"cortissime", 40, 2}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    auto pagine = pagine_casuali(7, caso.pagine, caso.parole);
    // Bytes that are not page text yet: runs of white space of every kind.
    for (std::size_t k = 0; k < pagine.size(); k += 3) pagine[k].html = "\t\r\n  " + pagine[k].html + "\f\v";
    const Catene attese = in_sequenza(pagine);
    for (const Squadra squadra : kSquadre) {
      SCOPED_TRACE(nome_di(squadra));
      for (const Modo modo : kModi) {
        SCOPED_TRACE(nome_di(modo));
        EXPECT_EQ(dalla_filiera(pagine, opzioni(kLimiti, squadra), modo), attese);
      }
    }
  }
}

// Flagged as page text, the bytes are cut as they are: the first token runs
// up to the first blank, so a tab inside it stays in the word; handed over
// as read, the same bytes are made page text first.
TEST(Filiera, APageFlaggedAsPageTextIsCutAsItIs) {
  const auto vuote = vuote_di({});
  const auto nodi = [&](Contenuto contenuto) {
    Indice indice;
    sorveglianza::sorvegliato([&] {
      Filiera filiera(indice);
      SpazioFile html;
      aiuti::assegna(html, "alfa\tbeta gamma ");
      filiera.consegna(1, html, contenuto, vuote);
      filiera.concludi();
    });
    std::vector<std::string> parole;
    for (const auto& catena : catene(indice)) {
      for (const auto& nodo : catena) parole.push_back(nodo.second);
    }
    std::sort(parole.begin(), parole.end());
    return parole;
  };
  EXPECT_EQ(nodi(Contenuto::testo_pagina), (std::vector<std::string>{"alfa\tbeta", "gamma"}));
  EXPECT_EQ(nodi(Contenuto::byte_letti), (std::vector<std::string>{"alfa", "beta", "gamma"}));
}

TEST(Filiera, EachPageLosesTheStopWordsItWasHandedWith) {
  // The dictionary changed between pages: a page queued before the change
  // keeps the words it was read with.
  const auto prima = vuote_di({"alfa"});
  const auto dopo = vuote_di({"beta", "gamma"});
  const std::vector<Pagina> pagine = {
      {"alfa beta gamma ", prima}, {"alfa\tbeta\r\ngamma", dopo}, {"  alfa  beta", prima}};
  const Catene attese = in_sequenza(pagine);
  for (const Squadra squadra : kSquadre) {
    SCOPED_TRACE(nome_di(squadra));
    EXPECT_EQ(dalla_filiera(pagine, opzioni(kLimiti, squadra)), attese);
  }
  std::vector<std::pair<std::int64_t, std::string>> nodi;
  for (const auto& catena : attese) nodi.insert(nodi.end(), catena.begin(), catena.end());
  std::sort(nodi.begin(), nodi.end());
  const std::vector<std::pair<std::int64_t, std::string>> filati = {
      {1, "beta"}, {1, "gamma"}, {2, "alfa"}, {3, "beta"}};
  EXPECT_EQ(nodi, filati);
}

TEST(Filiera, PagesOverTheRingsByteBoundPassOneAtATime) {
  // Small pages queued ahead of pages larger than the whole byte bound, and
  // a page that fits alone behind one that does not: the page loop must
  // wait for the thread rather than queue more, or stall.
  auto pagine = pagine_casuali(11, 3, 10);
  for (auto& grande : pagine_casuali(12, 3, 2'000)) pagine.push_back(std::move(grande));
  for (auto& piccola : pagine_casuali(13, 3, 10)) pagine.push_back(std::move(piccola));
  for (auto& media : pagine_casuali(14, 6, 150)) pagine.push_back(std::move(media));
  const Catene attese = in_sequenza(pagine);
  struct Caso {
    const char* nome;
    LimitiCoda limiti;
    Esecuzione esecuzione;
  };
  const Caso casi[] = {
      {"a few KiB", {3, 4096}, Esecuzione::thread_propri},
      {"one place", {1, 4096}, Esecuzione::thread_propri},
      {"no bytes", {4, 0}, Esecuzione::thread_propri},
      {"the program's bounds", kLimiti, Esecuzione::thread_propri},
      {"without a thread", {3, 4096}, Esecuzione::in_linea},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    for (const Squadra squadra : kSquadre) {
      SCOPED_TRACE(nome_di(squadra));
      EXPECT_EQ(dalla_filiera(pagine, opzioni(caso.limiti, squadra, caso.esecuzione)), attese);
    }
  }
}

TEST(Filiera, StoppingBeforeTheEndKeepsTheIndexOfTheFirstPages) {
  const auto tutte = pagine_casuali(5, 200, 300);
  // With the program's bounds, and with bounds so small that the cutters
  // mostly wait on the filers when the stop comes.
  const LimitiCoda casi[] = {kLimiti, {1, 0}, {2, 64}};
  for (const LimitiCoda& limiti : casi) {
    for (const Squadra squadra : {Squadra{1, 1}, Squadra{3, 4}}) {
    SCOPED_TRACE(std::to_string(limiti.posti) + " places, " + std::to_string(limiti.byte) + " bytes, " +
                 nome_di(squadra));
    auto pagine = tutte;
    Indice indice;
    // Page 20 reached a filer before the stop: it and every page before it
    // must be in the index.
    constexpr std::int64_t kPresa = 20;
    std::atomic<bool> presa{false};
    sorveglianza::sorvegliato([&] {
      OpzioniFiliera scelte = opzioni(limiti, squadra);
      scelte.guasto = [&](Lavorazione lavorazione, std::int64_t pagina) {
        if (lavorazione == Lavorazione::archiviazione && pagina == kPresa) presa = true;
      };
      Filiera filiera(indice, scelte);
      consegna(filiera, pagine);
      while (!presa) std::this_thread::sleep_for(std::chrono::microseconds(100));
      // Leaving the scope without concludi, as the page loop does when a
      // failure ends the run: the threads stop and the rest is dropped.
    });
    // What was filed is the index of the first pages, whole pages only.
    std::int64_t ultima = 0;
    for (const auto& catena : catene(indice)) {
      for (const auto& nodo : catena) ultima = std::max(ultima, nodo.first);
    }
    EXPECT_GE(ultima, kPresa);
    pagine.resize(static_cast<std::size_t>(ultima));
    EXPECT_EQ(catene(indice), in_sequenza(pagine));
    }
  }
}

// The filers are bounded by the chains, and each keeps one copy of every
// distinct word of its chains: a word on every page is copied once.
TEST(Filiera, EachFilerKeepsOneCopyOfEachOfItsWords) {
  const auto vuote = vuote_di({});
  std::vector<Pagina> pagine;
  for (int k = 0; k < 30; ++k) pagine.push_back({"casa roma amor lunghissimaparola p" + std::to_string(k % 3), vuote});
  for (const Squadra squadra : {Squadra{2, 1}, Squadra{2, 5}, Squadra{1, 500}}) {
    SCOPED_TRACE(nome_di(squadra));
    Indice indice;
    sorveglianza::sorvegliato([&] {
      Filiera filiera(indice, opzioni(kLimiti, squadra));
      EXPECT_EQ(filiera.archivisti(), std::min<std::size_t>(squadra.archivisti, kSecchi));
      consegna(filiera, pagine);
      filiera.concludi();
    });
    EXPECT_EQ(catene(indice), in_sequenza(pagine));
    std::set<const char*> copie;
    std::size_t nodi = 0;
    for (std::size_t b = 0; b < kSecchi; ++b) {
      const Catena catena = indice.catena(b);
      for (const elemento& nodo : catena) {
        copie.insert(catena.archivio->copia(nodo.parola));
        ++nodi;
      }
    }
    EXPECT_EQ(nodi, 30u * 5u);
    EXPECT_EQ(copie.size(), 7u);  // casa, roma, amor, the long one, p0, p1, p2
    std::int64_t nodi_archivi = indice.archivio.nodi();
    std::size_t parole = indice.archivio.parole();
    for (const auto& altro : indice.altri_archivi) {
      nodi_archivi += altro->nodi();
      parole += altro->parole();
    }
    EXPECT_EQ(nodi_archivi, 150);
    EXPECT_EQ(parole, 7u);
  }
}

}  // namespace
