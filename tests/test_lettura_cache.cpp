// Unit tests of LetturaCache, the one rule of a reading kept by its file's
// stamp: read again whenever the file may have changed, and only then.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// A clock that the test sets, and moves while a reading runs.
struct OrologioGuidato {
  static inline std::chrono::system_clock::time_point adesso{};
  static std::chrono::system_clock::time_point now() { return adesso; }
};

// The later of the file's two times, as a time of the system clock.
std::chrono::system_clock::time_point ultimo_cambio(const TimbroFile& timbro) {
  const bool cambio_dopo = std::pair(timbro.cambiato_s, timbro.cambiato_ns) > std::pair(timbro.modificato_s, timbro.modificato_ns);
  const std::int64_t s = cambio_dopo ? timbro.cambiato_s : timbro.modificato_s;
  const std::int64_t ns = cambio_dopo ? timbro.cambiato_ns : timbro.modificato_ns;
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(s) + std::chrono::nanoseconds(ns)));
}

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
// stamp: it is read at every call until it settles. By a time taken before
// the write it has not, on any file system.
TEST_F(CacheDiLettura, AFileChangedJustNowIsReadEveryTime) {
  OrologioGuidato::adesso = std::chrono::system_clock::now();
  scrivi("f.txt", "uno");
  LetturaCache<std::string, OrologioGuidato> cache("f.txt");
  LetturaContata leggi;
  for (int volta = 1; volta <= 3; ++volta) {
    EXPECT_EQ(valore(cache, leggi), "uno");
    EXPECT_EQ(leggi.letture, volta);
  }
  // Ten seconds on, it has settled on any file system: read once more,
  // then kept.
  OrologioGuidato::adesso += std::chrono::seconds(10);
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(leggi.letture, 4);
}

// Where the file system keeps times below the second, a file written just
// before the run is trusted a tenth of a second after it was written, not
// seconds later.
TEST_F(CacheDiLettura, AFinelyStampedFileSettlesWithinTheFineStep) {
  scrivi("f.txt", "uno");
  const std::optional<TimbroFile> timbro = timbro_file("f.txt");
  ASSERT_TRUE(timbro);
  if (timbro->modificato_ns == 0 || timbro->cambiato_ns == 0) {
    GTEST_SKIP() << "this file system keeps file times by the second (or the stamp fell on one)";
  }
  LetturaCache<std::string, OrologioGuidato> cache("f.txt");
  LetturaContata leggi;
  OrologioGuidato::adesso = ultimo_cambio(*timbro) + kAssestamentoFine - std::chrono::milliseconds(1);
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(leggi.letture, 2);
  OrologioGuidato::adesso = ultimo_cambio(*timbro) + kAssestamentoFine;
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(leggi.letture, 3);
}

// Whether a reading is trusted goes by the time before its stamp was taken:
// a step that ends while the file is read may have let a change through
// that the reading missed and the stamp does not show.
TEST_F(CacheDiLettura, TheTimeThatCountsIsTakenBeforeTheReading) {
  scrivi("f.txt", "uno");
  const std::optional<TimbroFile> timbro = timbro_file("f.txt");
  ASSERT_TRUE(timbro);
  // Too soon for any file system's step.
  OrologioGuidato::adesso = ultimo_cambio(*timbro) + std::chrono::milliseconds(50);
  LetturaCache<std::string, OrologioGuidato> cache("f.txt");
  LetturaContata leggi;
  leggi.durante = [] { OrologioGuidato::adesso += std::chrono::seconds(10); };
  EXPECT_EQ(valore(cache, leggi), "uno");
  leggi.durante = nullptr;
  // Read again: the reading before was not trusted. This one began ten
  // seconds on, and is.
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(valore(cache, leggi), "uno");
  EXPECT_EQ(leggi.letture, 2);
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
