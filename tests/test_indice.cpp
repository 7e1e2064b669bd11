// Unit tests of the index and the query: the hash and its worked values,
// the chains' order and words through the growth of their storage, and the
// chain search.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

using namespace std::string_literals;

namespace {

using namespace aiuti;

// ---------------------------------------------------------------------------
// Hash
// ---------------------------------------------------------------------------

TEST(SumOfAscii, WorkedValues) {
  struct Caso {
    std::string parola;
    int secchio;
  };
  const std::vector<Caso> casi = {
      {"a", 44},
      {"casa", 37},
      {"Casa", 5},
      {"pagina", 41},
      {"roma", 7},
      {"amor", 7},
      {"h", 51},
      {"\xE8", 51},
      {"citt\xE0", 2},
      {"", 0},
      {"a\0"s, 44},                      // NUL adds nothing
      {"\xFF", 127 % 53},                // low seven bits of the byte
      {"\x80", 0},
      {std::string(1000000, '\x7F'), 22},  // 127000000 % 53: no overflow
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(sum_of_ascii(caso.parola), caso.secchio) << caso.parola.substr(0, 10);
  }
}

// The sum is taken several bytes at a time: every length and every start
// within a buffer, so that no byte is counted twice or left out at a
// group's edges, and no byte next to the word is counted.
TEST(SumOfAscii, EqualsTheByteByByteSumAtEveryLengthAndOffset) {
  std::string buffer(64, '\0');
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(0x5B * i + 0x11);
  const auto somma_semplice = [](std::string_view parola) {
    unsigned somma = 0;
    for (char c : parola) somma += static_cast<unsigned char>(c) & 0x7Fu;
    return static_cast<int>(somma % 53);
  };
  for (std::size_t inizio = 0; inizio < 9; ++inizio) {
    for (std::size_t n = 0; inizio + n <= buffer.size(); ++n) {
      const std::string_view parola(buffer.data() + inizio, n);
      EXPECT_EQ(sum_of_ascii(parola), somma_semplice(parola)) << "start " << inizio << ", length " << n;
      // The filing takes a short word's bucket from its key.
      EXPECT_EQ(secchio(parola, chiave_parola(parola)), somma_semplice(parola))
          << "start " << inizio << ", length " << n;
    }
  }
}

// ---------------------------------------------------------------------------
// Index
// ---------------------------------------------------------------------------

using Nodo = std::pair<std::int64_t, std::string>;

std::vector<Nodo> catena(const Catena& p) {
  std::vector<Nodo> nodi;
  for (const elemento& nodo : p) nodi.emplace_back(nodo.inf, std::string(parola_di(*p.archivio, nodo)));
  return nodi;
}

std::vector<Nodo> catena(const Indice& indice, std::size_t b) { return catena(indice.catena(b)); }

TEST(Indice, AggiungiContattoMakesTheNewHead) {
  Archivio archivio;
  const std::uint32_t testa = aggiungiContatto(archivio, 0, 1, "casa");
  EXPECT_NE(testa, 0u);
  EXPECT_EQ(archivio.nodo(testa).inf, 1);
  EXPECT_EQ(archivio.nodo(testa).pun, 0u);
  const std::string parola = "ca\0sa"s;
  const std::uint32_t nuova = aggiungiContatto(archivio, testa, 2, parola);
  EXPECT_EQ(archivio.nodo(nuova).pun, testa);
  EXPECT_EQ(archivio.nodo(nuova).inf, 2);
  EXPECT_EQ(parola_di(archivio, archivio.nodo(nuova)), parola);
  const char* copia = archivio.copia(archivio.nodo(nuova).parola);
  EXPECT_NE(copia, parola.data());  // the index keeps a copy of its own
  EXPECT_EQ(copia[parola.size()], ' ');
  EXPECT_EQ(catena(Catena{&archivio, nuova}), (std::vector<Nodo>{{2, "ca\0sa"s}, {1, "casa"}}));
  EXPECT_EQ(archivio.nodi(), 2);
  EXPECT_EQ(archivio.byte_parole(), 9u);
}

// A node holds its page in 32 bits and is named by a 32-bit number: the
// last page it can hold is 2^31 - 1, and a storage hands out no node past
// its bound; either is the index out of room, a std::bad_alloc, with the
// chain as it was.
TEST(Indice, NumbersPastWhatANodeHoldsAreOutOfRoom) {
  constexpr std::int64_t kUltimaPagina = INT32_MAX;
  Archivio archivio(3);
  std::uint32_t testa = aggiungiContatto(archivio, 0, kUltimaPagina, "ultima");
  EXPECT_EQ(archivio.nodo(testa).inf, kUltimaPagina);
  EXPECT_THROW(aggiungiContatto(archivio, testa, kUltimaPagina + 1, "oltre"), std::bad_alloc);
  Indice indice;
  ListaDiProva pagina({"oltre"});
  EXPECT_THROW(archivia_pagina(indice, pagina.lista, pagina.chiavi, kUltimaPagina + 1), std::bad_alloc);
  EXPECT_EQ(indice.archivio.nodi(), 0);
  testa = aggiungiContatto(archivio, testa, 2, "due");
  testa = aggiungiContatto(archivio, testa, 3, "tre");
  EXPECT_THROW(aggiungiContatto(archivio, testa, 4, "quattro"), std::bad_alloc);
  EXPECT_EQ(archivio.nodi(), 3);
  EXPECT_EQ(catena(Catena{&archivio, testa}), (std::vector<Nodo>{{3, "tre"}, {2, "due"}, {kUltimaPagina, "ultima"}}));
}

// A chain's nodes stand together whatever other chains file between them,
// so that a chain is read forwards in memory: from its head, each next node
// is the one right after it, but where a block of 256 ends.
TEST(Indice, AChainsNodesStandTogether) {
  Indice indice;
  ListaDiProva pagina({"casa", "mare", "sole", "vento"});
  constexpr std::int64_t kPagine = 1000;
  for (std::int64_t k = 1; k <= kPagine; ++k) archivia_pagina(indice, pagina.lista, pagina.chiavi, k);
  std::set<std::size_t> catene;
  for (std::string_view parola : {"casa", "mare", "sole", "vento"}) {
    catene.insert(static_cast<std::size_t>(sum_of_ascii(parola)));
  }
  ASSERT_GT(catene.size(), 1u) << "the words must fall in different chains";
  for (const std::size_t b : catene) {
    std::int64_t nodi = 0;
    std::int64_t salti = 0;
    for (std::uint32_t n = indice.lista[b]; n != 0; n = indice.archivio.nodo(n).pun) {
      const std::uint32_t dopo = indice.archivio.nodo(n).pun;
      if (dopo != 0 && dopo != n + 1) ++salti;
      ++nodi;
    }
    EXPECT_GE(nodi, kPagine) << "chain " << b;
    EXPECT_LE(salti, nodi / 256) << "chain " << b;
  }
}

// Nodes stand in segments: a chain that runs through several keeps every
// node, the first segment's and the last's alike.
TEST(Indice, AChainRunsAcrossTheNodeSegments) {
  constexpr std::int64_t kNodi = (std::int64_t{2} << Archivio::kBitSegmento) + 5;
  Archivio archivio;
  std::uint32_t testa = 0;
  for (std::int64_t k = 1; k <= kNodi; ++k) testa = aggiungiContatto(archivio, testa, k, k % 2 ? "dispari" : "pari");
  EXPECT_EQ(archivio.nodi(), kNodi);
  std::int64_t attesa = kNodi;
  for (const elemento& nodo : Catena{&archivio, testa}) {
    ASSERT_EQ(nodo.inf, attesa);
    ASSERT_EQ(parola_di(archivio, nodo), attesa % 2 ? "dispari" : "pari");
    --attesa;
  }
  EXPECT_EQ(attesa, 0);
}

TEST(Indice, WorkedExampleChainOrder) {
  Indice indice;
  ListaDiProva pagina1({"casa", "roma", "amor"});
  archivia_pagina(indice, pagina1.lista, pagina1.chiavi, 1);
  ListaDiProva pagina2({"amor", "casa"});
  archivia_pagina(indice, pagina2.lista, pagina2.chiavi, 2);
  for (std::size_t b = 0; b < kSecchi; ++b) {
    if (b == 7) {
      EXPECT_EQ(catena(indice, b), (std::vector<Nodo>{{2, "amor"}, {1, "amor"}, {1, "roma"}}));
    } else if (b == 37) {
      EXPECT_EQ(catena(indice, b), (std::vector<Nodo>{{2, "casa"}, {1, "casa"}}));
    } else {
      EXPECT_EQ(indice.lista[b], 0u) << "chain " << b;
    }
  }
}

TEST(Indice, APageWithoutWordsFilesNothing) {
  Indice indice;
  const Lista vuota = {std::string_view{}};
  archivia_pagina(indice, vuota, Chiavi{}, 1);
  for (const std::uint32_t testa : indice.lista) EXPECT_EQ(testa, 0u);
  EXPECT_EQ(indice.archivio.nodi(), 0);
}

// Many pages of words of every length, some far longer than a block of the
// word store: every chain holds exactly its words, newest first, intact
// after all the later filing.
TEST(Indice, KeepsEveryWordIntactThroughGrowth) {
  std::mt19937 caso(7);
  Indice indice;
  std::array<std::vector<Nodo>, kSecchi> attese;
  std::set<std::string> distinte;
  std::uint64_t byte = 0;
  std::int64_t nodi = 0;
  for (std::int64_t pagina = 1; pagina <= 12; ++pagina) {
    std::vector<std::string> parole;
    for (int i = 0; i < 2000; ++i) {
      const std::size_t lunghezza = caso() % 400 == 0 ? 60000 + caso() % 140000 : 1 + caso() % 30;
      std::string parola(lunghezza, ' ');
      for (char& c : parola) c = static_cast<char>(33 + caso() % 200);  // never a blank
      parole.push_back(std::move(parola));
    }
    ListaDiProva prova(parole);
    archivia_pagina(indice, prova.lista, prova.chiavi, pagina);
    for (const std::string& parola : parole) {
      auto& attesa = attese[static_cast<std::size_t>(sum_of_ascii(parola))];
      attesa.insert(attesa.begin(), Nodo{pagina, parola});
      if (distinte.insert(parola).second) byte += parola.size();
      ++nodi;
    }
  }
  for (std::size_t b = 0; b < kSecchi; ++b) {
    ASSERT_EQ(catena(indice, b), attese[b]) << "chain " << b;
  }
  EXPECT_EQ(indice.archivio.nodi(), nodi);
  // Each distinct word copied once.
  EXPECT_EQ(indice.archivio.parole(), distinte.size());
  EXPECT_EQ(indice.archivio.byte_parole(), byte);
}

// Every node of one word holds the number of the storage's one copy of it,
// short or long, whatever its bytes; words that differ have copies of their
// own, also when their keys' short form or their hashes could meet.
TEST(Indice, EveryNodeOfAWordSharesItsOneCopy) {
  const std::vector<std::string> parole = {"casa", "casa", "Casa", "lunghissimaparola", "lunghissimaparola",
                                           "lunghissimaparolb", "a\0b"s, "a\0b"s, "a", "a\0"s, "sette77",
                                           "sette777", "sette77"};
  Archivio archivio;
  std::map<std::string, std::uint32_t> copie;
  std::uint32_t testa = 0;
  for (const std::string& parola : parole) {
    testa = aggiungiContatto(archivio, testa, 1, parola);
    const elemento& nodo = archivio.nodo(testa);
    EXPECT_EQ(parola_di(archivio, nodo), parola);
    const auto [posto, nuova] = copie.emplace(parola, nodo.parola);
    EXPECT_EQ(posto->second, nodo.parola) << parola;
    (void)nuova;
  }
  std::set<std::uint32_t> distinte;
  for (const auto& [parola, copia] : copie) distinte.insert(copia);
  EXPECT_EQ(distinte.size(), copie.size());
  EXPECT_EQ(archivio.parole(), copie.size());
  EXPECT_EQ(archivio.nodi(), static_cast<std::int64_t>(parole.size()));
  // Thousands of words through the table's growth: still one copy each.
  Archivio molte;
  std::map<std::string, std::uint32_t> prime;
  for (int giro = 0; giro < 3; ++giro) {
    for (int i = 0; i < 5000; ++i) {
      const std::string parola = (i % 2 ? "parola" : "p") + std::to_string(i);
      const elemento& nodo = molte.nodo(aggiungiContatto(molte, 0, giro + 1, parola));
      const auto [posto, nuova] = prime.emplace(parola, nodo.parola);
      ASSERT_EQ(posto->second, nodo.parola) << parola;
      (void)nuova;
    }
  }
  EXPECT_EQ(molte.parole(), 5000u);
}

// Two long words whose keys meet (a hash collision, forced here by handing
// both the same key) are two words of the storage, each with its own copy,
// and each is found as itself.
TEST(Indice, LongWordsWithEqualKeysKeepCopiesOfTheirOwn) {
  const std::uint64_t chiave = chiave_parola("lunghissimaparola");
  const std::vector<std::string> parole = {"lunghissimaparola", "lunghissimaparolb", "altraparolalunga"};
  Archivio archivio;
  for (std::uint32_t n = 0; n < parole.size(); ++n) {
    ASSERT_EQ(archivio.parola_tenuta(parole[n], chiave), n) << parole[n];
  }
  for (std::uint32_t n = 0; n < parole.size(); ++n) {
    EXPECT_EQ(archivio.numero_parola(parole[n], chiave), n) << parole[n];
    EXPECT_EQ(archivio.parola_tenuta(parole[n], chiave), n) << parole[n];
    EXPECT_EQ(std::string_view(archivio.copia(n), parole[n].size() + 1), parole[n] + ' ');
  }
  EXPECT_EQ(archivio.numero_parola("lunghissimaparolc", chiave), ParoleTenute::kNessuna);
}

// A short word is copied with one 8-byte store, which runs past the copy:
// 3-byte words take 4 bytes each, so the last copy in a region ends at the
// region's last byte and its store runs 4 bytes past it. The store must
// keep room for that store; in this test's build a region is followed by a
// page that faults when touched. 4 MiB of copies, past the first region.
TEST(Indice, AShortWordsStoreStaysInsideTheStorage) {
  constexpr int kAlfabeto = 100;
  constexpr int kParole = kAlfabeto * kAlfabeto * kAlfabeto;
  const auto parola = [](int i) {
    std::string p(3, ' ');
    for (char& c : p) {
      c = static_cast<char>('!' + i % kAlfabeto);  // never a blank
      i /= kAlfabeto;
    }
    return p;
  };
  Archivio archivio;
  for (int i = 0; i < kParole; ++i) {
    const std::string p = parola(i);
    ASSERT_EQ(archivio.parola_tenuta(p, chiave_parola(p)), static_cast<std::uint32_t>(i));
  }
  // Each copy whole, after the stores of the words that followed it.
  for (int i = 0; i < kParole; ++i) {
    ASSERT_EQ(std::string_view(archivio.copia(static_cast<std::uint32_t>(i)), 4), parola(i) + ' ') << i;
  }
  EXPECT_EQ(archivio.byte_parole(), std::uint64_t{3} * kParole);
}

// ---------------------------------------------------------------------------
// ricercaContatto
// ---------------------------------------------------------------------------

class Ricerca : public testing::Test {
 protected:
  // Pages 1 to 4: "casa" on 1, 2 and 4, its anagram and others in its chain.
  void SetUp() override {
    const std::vector<std::vector<std::string>> pagine = {
        {"casa", "casale", "acas"}, {"Casa", "casa", "cas"}, {"mare", "casa."}, {"saca", "casa", "a\0b"s}};
    for (std::size_t i = 0; i < pagine.size(); ++i) {
      ListaDiProva prova(pagine[i]);
      archivia_pagina(indice, prova.lista, prova.chiavi, static_cast<std::int64_t>(i + 1));
    }
  }

  std::string cerca(std::string_view parola) {
    std::string uscita = "prima|";
    ricercaContatto(indice.catena(static_cast<std::size_t>(sum_of_ascii(parola))), parola, nome, uscita);
    return uscita;
  }

  Indice indice;
  std::vector<std::int64_t> chieste;
  const NomePagina nome = [this](std::int64_t pagina) -> std::string_view {
    chieste.push_back(pagina);
    return nomi.at(static_cast<std::size_t>(pagina - 1));
  };
  const std::vector<std::string> nomi = {"uno.txt", "due.txt", "tre.txt", "quattro.txt"};
};

TEST_F(Ricerca, WritesOneLinePerPageInChainOrder) {
  EXPECT_EQ(cerca("casa"),
            "prima|Nella pagina quattro.txt abbiamo casa\n"
            "Nella pagina due.txt abbiamo casa\n"
            "Nella pagina uno.txt abbiamo casa\n");
  EXPECT_EQ(chieste, (std::vector<std::int64_t>{4, 2, 1}));
}

TEST_F(Ricerca, MatchesExactWordsOnly) {
  struct Caso {
    std::string parola;
    std::string uscita;
  };
  const std::vector<Caso> casi = {
      {"Casa", "Nella pagina due.txt abbiamo Casa\n"},
      {"casa.", "Nella pagina tre.txt abbiamo casa.\n"},
      {"a\0b"s, "Nella pagina quattro.txt abbiamo a\0b\n"s},
      {"cas", "Nella pagina due.txt abbiamo cas\n"},
      {"ca", "La parola \"ca\" non compare in nessuna pagina"},
      {"casal", "La parola \"casal\" non compare in nessuna pagina"},
      {"CASA", "La parola \"CASA\" non compare in nessuna pagina"},
      {"asac", "La parola \"asac\" non compare in nessuna pagina"},  // same chain, no match
      {"a\0"s, "La parola \"a\0\" non compare in nessuna pagina"s},
      {"zzz", "La parola \"zzz\" non compare in nessuna pagina"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(cerca(caso.parola), "prima|" + caso.uscita) << caso.parola;
  }
}

// Words of 1 to 12 bytes over a few bytes (NUL, 0xFF, letters), filed on
// pages one after another, asked for as filed, one byte shorter, one byte
// longer and with a blank inside or before. The model picks no chain: it
// scans every node of every chain for the word, and the pages it finds are
// those the word was filed under, newest first; the answer is one line for
// each of them.
TEST(RicercaModello, AnswersWithEveryNodeOfTheWordNewestFirst) {
  std::mt19937 caso(23);
  const std::string alfabeto = "ab\0\xff"s;
  Indice indice;
  // What was filed, in filing order.
  std::vector<std::pair<std::string, std::int64_t>> archiviate;
  for (int k = 0; k < 3000; ++k) {
    std::string parola(1 + caso() % 12, 'a');
    for (char& c : parola) c = alfabeto[caso() % alfabeto.size()];
    archiviate.emplace_back(parola, k / 3 + 1);
    std::uint32_t& testa = indice.lista[static_cast<std::size_t>(sum_of_ascii(parola))];
    testa = aggiungiContatto(indice.archivio, testa, k / 3 + 1, parola);
  }
  const NomePagina nome = [](std::int64_t pagina) -> std::string_view {
    static std::string scritto;
    // Built with append: GCC 12 at -O3 warns falsely (-Wrestrict) on a
    // literal added to a string.
    scritto.assign("p").append(std::to_string(pagina));
    return scritto;
  };
  const auto modello = [&](const std::string& q) {
    std::vector<std::int64_t> pagine;
    for (const std::uint32_t testa : indice.lista) {
      for (const elemento& nodo : Catena{&indice.archivio, testa}) {
        if (parola_di(indice.archivio, nodo) == q) pagine.push_back(nodo.inf);
      }
    }
    std::vector<std::int64_t> filate;
    for (auto it = archiviate.rbegin(); it != archiviate.rend(); ++it) {
      if (it->first == q) filate.push_back(it->second);
    }
    EXPECT_EQ(pagine, filate) << "nodes of a query of " << q.size() << " bytes";
    std::string uscita;
    for (const std::int64_t pagina : pagine) {
      uscita.append("Nella pagina p").append(std::to_string(pagina)).append(" abbiamo ").append(q).append("\n");
    }
    if (pagine.empty()) uscita.append("La parola \"").append(q).append("\" non compare in nessuna pagina");
    return uscita;
  };
  std::size_t trovate = 0;
  for (const auto& [parola, pagina] : archiviate) {
    const std::string chieste[] = {parola, parola.substr(0, parola.size() - 1), parola + "a", parola + " a",
                                   std::string(" ").append(parola)};
    for (const std::string& q : chieste) {
      if (q.empty()) continue;
      std::string uscita;
      ricercaContatto(indice.catena(static_cast<std::size_t>(sum_of_ascii(q))), q, nome, uscita);
      ASSERT_EQ(uscita, modello(q)) << "query of " << q.size() << " bytes";
      trovate += uscita.starts_with("Nella");
    }
  }
  EXPECT_GE(trovate, archiviate.size());
}

TEST(RicercaCatenaVuota, WritesTheNotFoundLine) {
  std::string uscita;
  ricercaContatto(Catena{}, "parola", [](std::int64_t) { return std::string_view("mai"); }, uscita);
  EXPECT_EQ(uscita, "La parola \"parola\" non compare in nessuna pagina");
}

}  // namespace
