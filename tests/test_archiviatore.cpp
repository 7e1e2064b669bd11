// The archiver files pages on its own thread: the index it leaves must be
// the one the duplicate filter and the filing build page after page on one
// thread, whatever the queue does on the way (full, over its byte bound,
// empty, stopped early).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "archiviatore.hpp"
#include "libre.hpp"

namespace {

// A page text of `parole` words drawn from a small vocabulary (so pages
// repeat words), cut into its word list.
struct Pagina {
  std::string html;
  Lista argv;
  std::int64_t token = 0;

  Pagina() = default;
  explicit Pagina(std::string testo) : html(std::move(testo)) { token = taglia_token(html, argv); }
  // A copy is cut again: the views must point into its own text.
  Pagina(const Pagina& altra) : Pagina(altra.html) {}
  Pagina& operator=(const Pagina& altra) {
    html = altra.html;
    token = taglia_token(html, argv);
    return *this;
  }
};

Pagina pagina_casuale(std::mt19937& caso, std::size_t parole) {
  std::string testo;
  for (std::size_t i = 0; i < parole; ++i) {
    const auto n = caso() % 400;
    testo += "p" + std::to_string(n) + (n % 3 == 0 ? "lunghissimaparola " : " ");
  }
  return Pagina(std::move(testo));
}

// Every chain, node by node: page number and word.
using Catene = std::vector<std::vector<std::pair<std::int64_t, std::string>>>;

Catene catene(const Indice& indice) {
  Catene tutte(kSecchi);
  for (std::size_t b = 0; b < kSecchi; ++b) {
    for (const elemento* p = indice.lista[b]; p != nullptr; p = p->pun) {
      tutte[b].emplace_back(p->inf, std::string(parola_di(*p)));
    }
  }
  return tutte;
}

// The index one thread builds from the same pages.
Catene in_sequenza(std::vector<Pagina> pagine) {
  Indice indice;
  InsiemeParole visti;
  for (std::size_t k = 0; k < pagine.size(); ++k) {
    confronta(pagine[k].argv, pagine[k].token, visti);
    archivia_pagina(indice, pagine[k].argv, static_cast<std::int64_t>(k + 1));
  }
  return catene(indice);
}

Catene dall_archiviatore(std::vector<Pagina> pagine) {
  Indice indice;
  {
    Archiviatore archiviatore(indice);
    for (std::size_t k = 0; k < pagine.size(); ++k) {
      archiviatore.archivia(static_cast<std::int64_t>(k + 1), pagine[k].argv, pagine[k].token, pagine[k].html);
    }
    archiviatore.concludi();
  }
  return catene(indice);
}

TEST(Archiviatore, BuildsTheIndexOneThreadBuilds) {
  struct Caso {
    const char* nome;
    std::size_t pagine;
    std::size_t parole;
  };
  // From fewer pages than the queue holds to many times its length.
  // Pages of one or two words have texts short enough to be kept inside
  // the string object, which moves them when it is handed over.
  const Caso casi[] = {{"nessuna", 0, 0}, {"una", 1, 50},       {"poche", 5, 300},
                       {"molte", 500, 200}, {"corte", 40, 1}, {"cortissime", 40, 2}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    std::mt19937 generatore(7);
    std::vector<Pagina> pagine;
    for (std::size_t k = 0; k < caso.pagine; ++k) pagine.push_back(pagina_casuale(generatore, caso.parole));
    EXPECT_EQ(dall_archiviatore(pagine), in_sequenza(pagine));
  }
}

TEST(Archiviatore, PagesOverTheQueuesByteBoundPassOneAtATime) {
  // Small pages queued ahead of pages of many megabytes: the queue is
  // over its byte bound with pages in it, and the page loop must wait for
  // the thread rather than queue more, or stall.
  std::mt19937 generatore(11);
  std::vector<Pagina> pagine;
  for (int k = 0; k < 3; ++k) pagine.push_back(pagina_casuale(generatore, 100));
  for (int k = 0; k < 3; ++k) pagine.push_back(pagina_casuale(generatore, 2'500'000));
  for (int k = 0; k < 3; ++k) pagine.push_back(pagina_casuale(generatore, 100));
  EXPECT_EQ(dall_archiviatore(pagine), in_sequenza(pagine));
}

TEST(Archiviatore, TheStorageGivenBackIsNoLongerTheArchiversOwn) {
  std::mt19937 generatore(3);
  std::vector<Pagina> pagine;
  for (int k = 0; k < 40; ++k) pagine.push_back(pagina_casuale(generatore, 100));
  Indice indice;
  Archiviatore archiviatore(indice);
  for (std::size_t k = 0; k < pagine.size(); ++k) {
    Pagina pagina = pagine[k];
    archiviatore.archivia(static_cast<std::int64_t>(k + 1), pagina.argv, pagina.token, pagina.html);
    // The page loop cuts its next page into what came back, while the
    // archiver may still be filing the pages it holds.
    pagina.html.assign(pagina.html.capacity(), '#');
    pagina.argv.assign(pagina.argv.capacity(), std::string_view("#"));
  }
  archiviatore.concludi();
  EXPECT_EQ(catene(indice), in_sequenza(pagine));
}

TEST(Archiviatore, StoppingBeforeTheEndKeepsTheIndexOfTheFirstPages) {
  std::mt19937 generatore(5);
  std::vector<Pagina> pagine;
  for (int k = 0; k < 200; ++k) pagine.push_back(pagina_casuale(generatore, 300));
  Indice indice;
  {
    Archiviatore archiviatore(indice);
    std::vector<Pagina> consegnate = pagine;
    for (std::size_t k = 0; k < consegnate.size(); ++k) {
      archiviatore.archivia(static_cast<std::int64_t>(k + 1), consegnate[k].argv, consegnate[k].token,
                            consegnate[k].html);
    }
    // Leaving the scope without concludi, as the page loop does when a
    // failure ends the run: the thread stops and the rest is dropped.
  }
  // What was filed is the index of the first pages, whole pages only.
  std::int64_t ultima = 0;
  for (const auto& catena : catene(indice)) {
    for (const auto& nodo : catena) ultima = std::max(ultima, nodo.first);
  }
  pagine.resize(static_cast<std::size_t>(ultima));
  EXPECT_EQ(catene(indice), in_sequenza(pagine));
}

}  // namespace
