// Unit tests of LetturaCache, the one rule of a reading kept by its file's
// stamp: read again whenever the file may have changed, and only then.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

namespace fs = std::filesystem;

namespace {

using namespace aiuti;

// Ten seconds ahead: by it, every stamp of a file written now has settled.
struct OrologioAvanti {
  static std::chrono::system_clock::time_point now() {
    return std::chrono::system_clock::now() + std::chrono::seconds(10);
  }
};

// Reads the file's bytes, counting the readings; `durante`, when set, runs
// after a reading, before its value is handed back.
struct LetturaContata {
  std::optional<std::string> operator()(const std::string& nome) {
    ++letture;
    std::optional<std::string> letto = leggi_file(nome);
    if (durante) durante();
    return letto;
  }

  int letture = 0;
  std::function<void()> durante;
};

// What attuale gives, as a value: nothing for a failed reading.
template <typename Cache>
std::optional<std::string> valore(Cache& cache, LetturaContata& leggi) {
  const std::string* letto = cache.attuale(leggi);
  if (letto == nullptr) return std::nullopt;
  return *letto;
}

using CacheDiLettura = CartellaDiProva;

// With every stamp settled, the file is read at its first call and again
// only after a change that its stamp shows.
TEST_F(CacheDiLettura, ASettledFileIsReadOnlyWhenItsStampChanges) {
  struct Passo {
    const char* descrizione;
    std::function<void()> cambia;
    std::optional<std::string> atteso;
    int letture;  // so far
  };
  const std::vector<Passo> passi = {
      {"first call", [] { scrivi("f.txt", "uno"); }, "uno", 1},
      {"unchanged", [] {}, "uno", 1},
      {"unchanged again", [] {}, "uno", 1},
      {"grown", [] { scrivi("f.txt", "uno due"); }, "uno due", 2},
      {"unchanged after a change", [] {}, "uno due", 2},
      {"replaced by another file", [] { sostituisci("f.txt", "tre"); }, "tre", 3},
      {"removed", [] { fs::remove("f.txt"); }, std::nullopt, 4},
      {"still missing", [] {}, std::nullopt, 5},
      {"written again", [] { scrivi("f.txt", "quattro"); }, "quattro", 6},
      {"unchanged at last", [] {}, "quattro", 6},
  };
  LetturaCache<std::string, OrologioAvanti> cache("f.txt");
  LetturaContata leggi;
  for (const Passo& passo : passi) {
    SCOPED_TRACE(passo.descrizione);
    passo.cambia();
    EXPECT_EQ(valore(cache, leggi), passo.atteso);
    EXPECT_EQ(leggi.letture, passo.letture);
  }
}

// A file changed within the last time step may change again and keep its
// stamp: it is read at every call until it settles.
TEST_F(CacheDiLettura, AFileChangedJustNowIsReadEveryTime) {
  scrivi("f.txt", "uno");
  LetturaCache<std::string> cache("f.txt");
  LetturaContata leggi;
  for (int volta = 1; volta <= 3; ++volta) {
    EXPECT_EQ(valore(cache, leggi), "uno");
    EXPECT_EQ(leggi.letture, volta);
  }
}

// The stamp is the one taken before the reading: a change made while the
// file was read shows at the next call.
TEST_F(CacheDiLettura, AChangeDuringTheReadingShowsAtTheNextCall) {
  scrivi("f.txt", "prima");
  LetturaCache<std::string, OrologioAvanti> cache("f.txt");
  LetturaContata leggi;
  leggi.durante = [] { scrivi("f.txt", "dopo la lettura"); };
  EXPECT_EQ(valore(cache, leggi), "prima");
  leggi.durante = nullptr;
  EXPECT_EQ(valore(cache, leggi), "dopo la lettura");
  EXPECT_EQ(valore(cache, leggi), "dopo la lettura");
  EXPECT_EQ(leggi.letture, 2);
}

// A reading that fails hands nothing back and is not kept: the unchanged
// file is read again at the next call.
TEST_F(CacheDiLettura, AFailedReadingIsReadAgain) {
  scrivi("f.txt", "uno");
  LetturaCache<std::string, OrologioAvanti> cache("f.txt");
  int letture = 0;
  const auto fallisce_la_prima = [&](const std::string& nome) -> std::optional<std::string> {
    if (++letture == 1) return std::nullopt;
    return leggi_file(nome);
  };
  EXPECT_EQ(cache.attuale(fallisce_la_prima), nullptr);
  const std::string* letto = cache.attuale(fallisce_la_prima);
  ASSERT_NE(letto, nullptr);
  EXPECT_EQ(*letto, "uno");
  EXPECT_EQ(cache.attuale(fallisce_la_prima), letto);
  EXPECT_EQ(letture, 2);
}

}  // namespace
