// TabellaChiavi: the probe and the growth that the filters' set and a
// storage's words share. Entries are found where their probe leads, also
// past the last cell, with equal keys told apart by the caller; growth keeps
// every entry reachable and tells where each went.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tabella_chiavi.hpp"

namespace {

struct Voce {
  std::uint64_t chiave = 0;
  int valore = 0;
};
using Tabella = TabellaChiavi<Voce>;

const auto mai = [](std::size_t) { return false; };

// The first `n` keys, from 1 on, whose first cell among 2^bit is `cella`.
std::vector<std::uint64_t> chiavi_a(int bit, std::size_t cella, std::size_t n) {
  std::vector<std::uint64_t> chiavi;
  for (std::uint64_t k = 1; chiavi.size() < n; ++k) {
    if (Tabella::primo(k, 64 - bit) == cella) chiavi.push_back(k);
  }
  return chiavi;
}

// Adds an entry, as a user adds one it does not hold yet; its cell.
std::size_t aggiungi(Tabella& tabella, std::uint64_t chiave, int valore) {
  const std::size_t i = tabella.sonda(chiave, tabella.primo(chiave), mai);
  EXPECT_EQ(tabella[i].chiave, 0u);
  tabella[i] = {chiave, valore};
  return i;
}

// The cell of the entry (chiave, valore), or of the free cell its probe ends at.
std::size_t cerca(const Tabella& tabella, std::uint64_t chiave, int valore) {
  return tabella.sonda(chiave, tabella.primo(chiave),
                       [&](std::size_t j) { return tabella[j].valore == valore; });
}

TEST(TabellaChiavi, AProbeWrapsPastTheLastCellAndEndsAtAFreeOne) {
  Tabella tabella(3);
  const std::vector<std::uint64_t> ultime = chiavi_a(3, 7, 4);
  const std::vector<std::uint64_t> prime = chiavi_a(3, 0, 1);
  // Three keys of the last cell take it and the first two.
  EXPECT_EQ(aggiungi(tabella, ultime[0], 1), 7u);
  EXPECT_EQ(aggiungi(tabella, ultime[1], 2), 0u);
  EXPECT_EQ(aggiungi(tabella, ultime[2], 3), 1u);
  // A key of the first cell goes on past the run.
  EXPECT_EQ(aggiungi(tabella, prime[0], 4), 2u);
  EXPECT_EQ(cerca(tabella, ultime[2], 3), 1u);
  EXPECT_EQ(cerca(tabella, prime[0], 4), 2u);
  // A key not held ends its probe at the first free cell after the run.
  EXPECT_EQ(cerca(tabella, ultime[3], 5), 3u);
  EXPECT_EQ(tabella[3].chiave, 0u);
}

TEST(TabellaChiavi, EqualKeysAreEntriesOfTheirOwnToldApartByTheCaller) {
  Tabella tabella(4);
  const std::uint64_t chiave = 0xFF00000000000123ULL;
  const std::size_t a = aggiungi(tabella, chiave, 1);
  const std::size_t b = aggiungi(tabella, chiave, 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(cerca(tabella, chiave, 1), a);
  EXPECT_EQ(cerca(tabella, chiave, 2), b);
  EXPECT_EQ(tabella[cerca(tabella, chiave, 3)].chiave, 0u);
}

// Random keys, some of them twice, through growth from 16 cells, kept at
// most half full: after each growth every entry is found, once, and what
// the caller keeps beside the cells followed each entry to its new cell.
TEST(TabellaChiavi, GrowthKeepsEveryEntryAndTellsWhereEachWent) {
  std::mt19937_64 caso(11);
  Tabella tabella(4);
  std::vector<int> accanto(tabella.size());  // each cell's value, kept by the caller
  std::map<int, std::uint64_t> voci;          // value -> key
  for (int valore = 1; valore <= 5000; ++valore) {
    if ((voci.size() + 1) * 2 > tabella.size()) {
      std::vector<int> nuovo(tabella.size() * 2);
      std::size_t spostate = 0;
      tabella.ingrandisci(tabella.size() * 2, [&](std::size_t vecchia, std::size_t nuova) {
        nuovo[nuova] = accanto[vecchia];
        ++spostate;
      });
      accanto.swap(nuovo);
      ASSERT_EQ(spostate, voci.size());
      for (const auto& [v, chiave] : voci) {
        const std::size_t i = cerca(tabella, chiave, v);
        ASSERT_EQ(tabella[i].chiave, chiave) << v;
        ASSERT_EQ(accanto[i], v);
      }
    }
    const std::uint64_t chiave = valore % 7 == 0 ? voci.at(valore - 1) : (caso() | 1);
    accanto[aggiungi(tabella, chiave, valore)] = valore;
    voci.emplace(valore, chiave);
  }
  EXPECT_EQ(tabella.size(), std::size_t{16384});
}

}  // namespace
