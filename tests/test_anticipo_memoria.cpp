// AnticipoMemoria, and the index's arenas whose memory it makes ready
// before the filing writes it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "aiuti_unita.hpp"
#include "filiera/anticipo_memoria.hpp"
#include "indice.hpp"
#include "memoria.hpp"
#include "sorveglianza.hpp"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kPaginaMemoria = 4096;

// Whether every page of the bytes is in memory; nothing where the system
// cannot tell.
std::optional<bool> residenti(const void* inizio, std::size_t byte) {
#ifdef _WIN32
  (void)inizio;
  (void)byte;
  return std::nullopt;
#else
  const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto da = reinterpret_cast<std::uintptr_t>(inizio) / pagina * pagina;
  const auto a = reinterpret_cast<std::uintptr_t>(inizio) + byte;
  std::vector<unsigned char> stato((a - da + pagina - 1) / pagina);
  if (mincore(reinterpret_cast<void*>(da), a - da, stato.data()) != 0) return std::nullopt;
  for (const unsigned char s : stato) {
    if ((s & 1) == 0) return false;
  }
  return true;
#endif
}

// A region in small pages only, so that what is in memory is what was
// asked for and not the large page around it.
struct Regione {
  explicit Regione(std::size_t n) : byte(n), dati(static_cast<char*>(allocate_region(n))) {
#ifdef MADV_NOHUGEPAGE
    madvise(dati, byte, MADV_NOHUGEPAGE);
#endif
  }
  ~Regione() { free_region(dati, byte); }
  Regione(const Regione&) = delete;
  Regione& operator=(const Regione&) = delete;
  std::size_t byte;
  char* dati;
};

// Whether this system commits memory ahead of its first write, and can
// tell which pages are in memory.
bool si_anticipa() {
  const Regione prova(kPaginaMemoria);
  return residenti(prova.dati, 1).has_value() && prepare_region(prova.dati, kPaginaMemoria) &&
         residenti(prova.dati, 1).value_or(false);
}

#define RICHIEDE_ANTICIPO()                                                           \
  if (!si_anticipa()) GTEST_SKIP() << "this system cannot commit memory ahead of its " \
                                      "first write, or cannot tell what is in memory"

TEST(AnticipoMemoria, CommitsWhatIsAskedForAndChangesNoByte) {
  RICHIEDE_ANTICIPO();
  const Regione regione(16 * kMiB);
  char* const c = regione.dati;
  // Bytes written before, the first page of them only in part.
  std::memset(c, 'x', 3 * kPaginaMemoria + 5);
  ASSERT_FALSE(residenti(c + 4 * kPaginaMemoria, 12 * kMiB).value());
  {
    AnticipoMemoria anticipo;
    // From the middle of a page, and a second range further on.
    anticipo.chiedi(c + 100, 8 * kMiB);
    anticipo.chiedi(c + 12 * kMiB, 2 * kMiB);
    sorveglianza::sorvegliato([&] { anticipo.attendi(); });
    EXPECT_EQ(anticipo.fatte() + anticipo.scartate(), 2u);
    EXPECT_TRUE(residenti(c + 100, 8 * kMiB).value());
    EXPECT_TRUE(residenti(c + 12 * kMiB, 2 * kMiB).value());
    // Nothing that was not asked for.
    EXPECT_FALSE(residenti(c + 9 * kMiB, kPaginaMemoria).value());
    EXPECT_FALSE(residenti(c + 15 * kMiB, kMiB).value());
  }
  std::size_t diversi = 0;
  for (std::size_t i = 0; i < regione.byte; ++i) {
    diversi += c[i] != (i < 3 * kPaginaMemoria + 5 ? 'x' : '\0');
  }
  EXPECT_EQ(diversi, 0u);
}

TEST(AnticipoMemoria, WithTheThreadBehindTheOldestAsksGiveWay) {
  // More asks than its ring holds, faster than it can serve them: every ask
  // is either done or dropped, none waits, and the latest are done.
  const Regione regione(64 * kMiB);
  AnticipoMemoria anticipo;
  constexpr std::size_t kRichieste = 200;
  for (std::size_t k = 0; k < kRichieste; ++k) {
    anticipo.chiedi(regione.dati + (k % 64) * kMiB, kMiB);
  }
  sorveglianza::sorvegliato([&] { anticipo.attendi(); });
  EXPECT_EQ(anticipo.fatte() + anticipo.scartate(), kRichieste);
  if (si_anticipa()) {
    EXPECT_TRUE(residenti(regione.dati + (kRichieste - 1) % 64 * kMiB, kMiB).value());
  }
}

TEST(AnticipoMemoria, AnArenaHandsOutOnlyMemoryMadeReady) {
  RICHIEDE_ANTICIPO();
  // 48 MiB in page-sized pieces, through regions of 2, 4, 8, 16 and 32 MiB
  // and into the next: waited for, every piece is in memory before it is
  // written, the first of a region as well as the rest.
  Arena arena;
  AnticipoMemoria anticipo;  // after the arena: it stops before the regions go
  arena.anticipa(&anticipo);
  std::size_t non_pronti = 0;
  std::size_t regioni = 0;
  char* ultimo = nullptr;
  for (std::size_t k = 0; k < 48 * kMiB / kPaginaMemoria; ++k) {
    char* const pezzo = arena.prendi(kPaginaMemoria, kPaginaMemoria);
    regioni += pezzo != ultimo + kPaginaMemoria;
    ultimo = pezzo;
    sorveglianza::sorvegliato([&] { anticipo.attendi(); });
    non_pronti += !residenti(pezzo, kPaginaMemoria).value();
    std::memset(pezzo, 1, kPaginaMemoria);
  }
  EXPECT_EQ(non_pronti, 0u);
  EXPECT_GE(regioni, 5u);
  // Without anticipation the pieces are committed only by their writes.
  Arena senza;
  std::size_t pronti = 0;
  for (int k = 0; k < 64; ++k) pronti += residenti(senza.prendi(kPaginaMemoria, kPaginaMemoria), 1).value();
  EXPECT_EQ(pronti, 0u);
}

TEST(AnticipoMemoria, AnIndexMadeReadyAheadHoldsTheSameChains) {
  // Words short and long, and one longer than several regions, filed in
  // two indexes, one of them made ready ahead: node for node the same.
  std::mt19937_64 caso(17);
  std::vector<std::string> parole;
  for (int k = 0; k < 300'000; ++k) {
    const std::size_t lunghezza = k % 5000 == 1 ? 100'000 : 1 + caso() % 12;
    std::string parola(lunghezza, 'a');
    for (char& c : parola) c = static_cast<char>('a' + caso() % 26);
    parole.push_back(std::move(parola));
  }
  parole.push_back(std::string(5 * kMiB, 'z'));
  parole.push_back("dopo");
  Indice semplice;
  Indice anticipato;
  AnticipoMemoria anticipo;
  anticipato.archivio.anticipa_memoria(&anticipo);
  for (std::size_t k = 0; k < parole.size(); ++k) {
    const auto pagina = static_cast<std::int64_t>(k / 100 + 1);
    for (Indice* indice : {&semplice, &anticipato}) {
      elemento*& testa = indice->lista[static_cast<std::size_t>(sum_of_ascii(parole[k]))];
      testa = aggiungiContatto(indice->archivio, testa, pagina, parole[k]);
    }
  }
  EXPECT_EQ(aiuti::catene(anticipato), aiuti::catene(semplice));
}

}  // namespace
