// Nastro: pages go from one producer through a pool of cutters to every
// filer, each filer getting every page once, whole and in page order, and
// the ring never holds more than its bounds allow, whatever the order of
// the pages' sizes and of the cutters' speeds. With tiny bounds and filers
// held on every page, each state the ring passes through is checked
// against a plain model of the admission rule; failures come out for the
// earliest page; a stress run mixes sizes, speeds and thread counts. Every
// test that can wait runs under a watchdog.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "filiera/nastro.hpp"
#include "sorveglianza.hpp"

namespace {

using namespace std::chrono_literals;
using sorveglianza::sorvegliato;

// Polls until `condizione` holds; only inside `sorvegliato`.
void attendi_finche(const std::function<bool()>& condizione) {
  while (!condizione()) std::this_thread::sleep_for(100us);
}

// What a place holds in these tests: the page's number and bytes, and
// whether a cutter has been through it.
struct Voce {
  std::size_t numero = 0;
  std::string dati;
  std::atomic<int> tagli{0};
};

std::string dati_di(std::size_t numero, std::size_t byte) {
  return std::string(byte, static_cast<char>('a' + numero % 26));
}

// A thread's side of a test that moves it on one page at a time: each page
// it takes waits for a step that the test grants.
class Passi {
 public:
  void entra() {
    std::unique_lock<std::mutex> blocco(mutex_);
    ++iniziati_;
    concesso_.wait(blocco, [this] { return permessi_ > 0 || liberi_; });
    if (permessi_ > 0) --permessi_;
  }
  void concedi() {
    const std::lock_guard<std::mutex> blocco(mutex_);
    ++permessi_;
    concesso_.notify_all();
  }
  void libera_tutto() {
    const std::lock_guard<std::mutex> blocco(mutex_);
    liberi_ = true;
    concesso_.notify_all();
  }
  std::size_t iniziati() const {
    const std::lock_guard<std::mutex> blocco(mutex_);
    return iniziati_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable concesso_;
  std::size_t iniziati_ = 0;
  std::size_t permessi_ = 0;
  bool liberi_ = false;
};

// Lets held threads go when a test leaves early.
struct Liberazione {
  Passi& passi;
  ~Liberazione() { passi.libera_tutto(); }
};

// Hands over page `i`, of one byte, into the place it is given.
void consegna_un_byte(Nastro& nastro, std::vector<Voce>& posti, std::size_t i) {
  const std::size_t posto = nastro.attendi_posto(1);
  posti[posto].numero = i;
  posti[posto].dati = dati_di(i, 1);
  nastro.accoda(posto, 1);
}

// The admission rule as stated, for a ring of `pieni` pages of `byte` bytes.
bool ammessa(const LimitiCoda& limiti, std::size_t pieni, std::size_t byte, std::size_t nuova) {
  return pieni == 0 || (pieni < limiti.posti && byte + nuova <= limiti.byte);
}

// What a filer checks on every page it takes: the ring, with that page
// still in it, holds no more than the bounds allow.
void controlla_limiti(const LimitiCoda& limiti, const StatoNastro& stato) {
  const auto pieni = stato.consegnate - stato.archiviate;
  EXPECT_GE(pieni, 1u);
  EXPECT_LE(pieni, limiti.posti);
  EXPECT_TRUE(pieni == 1 || stato.byte <= limiti.byte)
      << pieni << " pages of " << stato.byte << " bytes in the ring over a bound of " << limiti.byte;
}

// Each filer's pages: every page once, in order, whole, cut exactly once
// before it was filed.
struct Registro {
  explicit Registro(std::size_t archivisti) : pagine(archivisti) {}
  std::vector<std::vector<std::size_t>> pagine;  // filer by filer, each its own
  std::atomic<bool> guasto{false};
};

void registra(Registro& registro, std::size_t chi, const Voce& voce, std::size_t byte_attesi) {
  if (voce.tagli.load() != 1 || voce.dati != dati_di(voce.numero, byte_attesi)) registro.guasto = true;
  registro.pagine[chi].push_back(voce.numero);
}

void controlla_registro(const Registro& registro, std::size_t pagine) {
  EXPECT_FALSE(registro.guasto) << "a page reached a filer uncut, cut twice or changed";
  std::vector<std::size_t> attese(pagine);
  for (std::size_t i = 0; i < pagine; ++i) attese[i] = i;
  for (std::size_t f = 0; f < registro.pagine.size(); ++f) EXPECT_EQ(registro.pagine[f], attese) << "filer " << f;
}

// The producer on a thread of its own hands over pages of `dimensioni`
// bytes; filer 0 is held on each page until the test has compared the ring
// with the model: pages [k, j) in the ring while filer 0 files page k,
// where j grows as long as the next page is admitted, and the producer
// waits exactly when a page is left that is not. The other filers and the
// cutters run free.
void controlla_a_passi(const LimitiCoda& limiti, Squadra squadra, const std::vector<std::size_t>& dimensioni) {
  sorvegliato([&] {
    Passi passi;
    std::vector<Voce> posti(limiti.posti);
    Registro registro(squadra.archivisti);
    std::atomic<std::size_t> consegnate{0};
    Nastro* nastro_visto = nullptr;
    Nastro nastro(
        limiti, squadra, [&](std::size_t posto, std::size_t) { ++posti[posto].tagli; },
        [&](std::size_t posto, std::size_t chi) {
          registra(registro, chi, posti[posto], dimensioni[posti[posto].numero]);
          if (chi != 0) return;
          controlla_limiti(limiti, nastro_visto->stato());
          passi.entra();
        },
        Esecuzione::thread_propri);
    nastro_visto = &nastro;
    std::future<void> produttore;
    const Liberazione liberazione{passi};
    produttore = std::async(std::launch::async, [&] {
      for (std::size_t i = 0; i < dimensioni.size(); ++i) {
        const std::size_t posto = nastro.attendi_posto(dimensioni[i]);
        posti[posto].numero = i;
        posti[posto].dati = dati_di(i, dimensioni[i]);
        posti[posto].tagli = 0;
        nastro.accoda(posto, dimensioni[i]);
        consegnate = i + 1;
      }
      nastro.smaltisci();
    });

    const std::size_t n = dimensioni.size();
    std::size_t j = 0;
    std::size_t byte = 0;
    for (std::size_t k = 0; k < n; ++k) {
      while (j < n && ammessa(limiti, j - k, byte, dimensioni[j])) byte += dimensioni[j++];
      StatoNastro stato;
      attendi_finche([&] {
        if (passi.iniziati() != k + 1) return false;
        // The count first: with filer 0 held the ring only grows, once the
        // free filers are past page k - 1.
        const std::size_t c = consegnate;
        stato = nastro.stato();
        if (stato.archiviate != k) return false;
        const auto pieni = static_cast<std::size_t>(stato.consegnate - stato.archiviate);
        return c == n || (stato.produttore_attende && !ammessa(limiti, pieni, stato.byte, dimensioni[c]));
      });
      SCOPED_TRACE("page " + std::to_string(k) + " with filer 0");
      EXPECT_EQ(stato.consegnate - stato.archiviate, j - k);
      EXPECT_EQ(stato.byte, byte);
      EXPECT_EQ(stato.produttore_attende, j < n);
      EXPECT_EQ(consegnate.load(), j);
      if (testing::Test::HasFailure()) return;
      byte -= dimensioni[k];
      passi.concedi();
    }
    produttore.get();
    controlla_registro(registro, n);
  });
}

struct CasoDimensioni {
  const char* nome;
  LimitiCoda limiti;
  std::vector<std::size_t> dimensioni;
};

const std::vector<CasoDimensioni> kCasiDimensioni = {
    {"rising", {3, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"falling", {3, 8}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {"one page over the whole bound", {3, 8}, {2, 20, 1, 1, 30, 3, 3}},
    {"a large page behind a small one", {16, 32}, {10, 25, 10, 25}},
    {"pages exactly at the bound", {3, 8}, {8, 8, 4, 4, 4, 4, 8, 0, 8}},
    {"sums exactly at the bound", {3, 8}, {3, 5, 2, 6, 1, 1, 6, 7, 1, 0}},
    {"the places bound, empty pages", {3, 8}, {0, 0, 0, 0, 0, 0, 0}},
    {"one place", {1, 8}, {1, 9, 0, 8, 2}},
    {"two places", {2, 5}, {2, 3, 1, 4, 5, 6, 0, 0, 5}},
    {"no bytes at all", {3, 0}, {0, 1, 0, 0, 2, 0, 0, 0}},
    {"no page", {3, 8}, {}},
};

// One cutter and one filer, several of each, more cutters than places.
const Squadra kSquadre[] = {{1, 1}, {3, 1}, {1, 3}, {4, 2}};

TEST(Nastro, EveryOrderOfSizesFollowsTheAdmissionRule) {
  for (const Squadra squadra : kSquadre) {
    for (const CasoDimensioni& caso : kCasiDimensioni) {
      SCOPED_TRACE(std::string(caso.nome) + ", " + std::to_string(squadra.tagliatori) + " cutters, " +
                   std::to_string(squadra.archivisti) + " filers");
      controlla_a_passi(caso.limiti, squadra, caso.dimensioni);
      if (HasFailure()) return;
    }
  }
}

TEST(Nastro, RandomSizesFollowTheAdmissionRule) {
  std::mt19937 caso(20240521);
  for (int giro = 0; giro < 40; ++giro) {
    const LimitiCoda limiti{1 + caso() % 4, caso() % 12};
    const Squadra squadra{1 + caso() % 3, 1 + caso() % 3};
    std::vector<std::size_t> dimensioni(caso() % 30);
    for (std::size_t& byte : dimensioni) byte = caso() % (limiti.byte + 4);
    SCOPED_TRACE("round " + std::to_string(giro));
    controlla_a_passi(limiti, squadra, dimensioni);
    if (HasFailure()) return;
  }
}

// Pages waiting behind a busy cutter 0 call its helpers, a helper that
// joined in goes on while any page waits, and the pages they cut out of
// order still reach every filer in page order. Page 0's cut holds cutter 0
// until pages 1 to 3 wait behind it, the helpers asleep; cutter 0 then
// takes page 1 and wakes a helper for the pages behind it, which wakes the
// next one while enough still wait. With `coda_aiuto` 1 the three pages are
// cut at once; with 2, page 3 waits alone, and the helper that joined takes
// it once page 2 is cut. A helper left asleep holds the test until the
// watchdog fires.
TEST(Nastro, PagesWaitingBehindTheCutterCallItsHelpersAndAreFiledInOrder) {
  for (const std::size_t coda : {1U, 2U}) {
    SCOPED_TRACE("helpers from " + std::to_string(coda) + " pages waiting");
    sorvegliato([&] {
      constexpr std::size_t kPagine = 4;
      std::vector<Voce> posti(kPagine);
      Passi tagli[kPagine];
      Registro registro(2);
      const Liberazione liberazioni[] = {{tagli[0]}, {tagli[1]}, {tagli[2]}, {tagli[3]}};
      Nastro nastro(
          {kPagine, 100}, {3, 2, coda},
          [&](std::size_t posto, std::size_t) {
            tagli[posti[posto].numero].entra();
            ++posti[posto].tagli;
          },
          [&](std::size_t posto, std::size_t chi) { registra(registro, chi, posti[posto], 1); },
          Esecuzione::thread_propri);
      const auto consegna = [&](std::size_t i) { consegna_un_byte(nastro, posti, i); };
      consegna(0);
      attendi_finche([&] { return tagli[0].iniziati() == 1 && nastro.stato().tagliatori_dormono == 2; });
      for (std::size_t i = 1; i < kPagine; ++i) consegna(i);
      tagli[0].concedi();
      const std::size_t insieme = coda == 1 ? 3 : 2;
      attendi_finche([&] { return tagli[1].iniziati() + tagli[2].iniziati() + tagli[3].iniziati() == insieme; });
      std::this_thread::sleep_for(5ms);
      EXPECT_EQ(tagli[1].iniziati() + tagli[2].iniziati() + tagli[3].iniziati(), insieme);
      EXPECT_EQ(tagli[3].iniziati(), coda == 1 ? 1u : 0u);
      // Page 2 cut: the helper that cut it takes page 3, with fewer than
      // `coda_aiuto` pages waiting, while page 1 is still uncut.
      tagli[2].concedi();
      attendi_finche([&] { return tagli[3].iniziati() == 1; });
      tagli[3].concedi();
      // The later pages cut first: nothing after page 0 is filed while
      // page 1 is uncut.
      attendi_finche([&] { return posti[2].tagli + posti[3].tagli == 2; });
      std::this_thread::sleep_for(5ms);
      EXPECT_EQ(nastro.stato().tagliate, 1u);
      EXPECT_LE(nastro.stato().archiviate, 1u);
      tagli[1].concedi();
      nastro.smaltisci();
      controlla_registro(registro, kPagine);
    });
    if (HasFailure()) return;
  }
}

// Filer 0 files every share of a page in one go until cut pages pile up
// behind it: taking a page with `coda_aiuto` cut pages waiting behind it
// calls share 1's helper, which takes the share over once filer 0 is done
// with its page, files the share's pages while half as many wait, and
// leaves every share in page order.
TEST(Nastro, CutPagesWaitingBehindFilerZeroCallAShareHelper) {
  for (const std::size_t coda : {2U, 3U}) {
    SCOPED_TRACE("a helper from " + std::to_string(coda) + " cut pages waiting");
    sorvegliato([&] {
      constexpr std::size_t kPagine = 4;
      std::vector<Voce> posti(kPagine);
      Passi archivi[kPagine];  // share 0 of each page
      Registro registro(2);
      std::mutex mutex;
      const Liberazione liberazioni[] = {{archivi[0]}, {archivi[1]}, {archivi[2]}, {archivi[3]}};
      Nastro nastro(
          {kPagine, 100}, {1, 2, coda}, [&](std::size_t posto, std::size_t) { ++posti[posto].tagli; },
          [&](std::size_t posto, std::size_t chi) {
            if (chi == 0) archivi[posti[posto].numero].entra();
            const std::lock_guard<std::mutex> blocco(mutex);
            registra(registro, chi, posti[posto], 1);
          },
          Esecuzione::thread_propri);
      const auto filate = [&](std::size_t chi) {
        const std::lock_guard<std::mutex> blocco(mutex);
        return registro.pagine[chi].size();
      };
      const auto consegna = [&](std::size_t i) { consegna_un_byte(nastro, posti, i); };
      // Both filers asleep first, so that the helper joins in only when called.
      attendi_finche([&] { return nastro.stato().archivisti_dormono == 2; });
      consegna(0);
      attendi_finche([&] { return archivi[0].iniziati() == 1; });
      for (std::size_t i = 1; i < kPagine; ++i) consegna(i);
      attendi_finche([&] { return nastro.stato().tagliate == kPagine; });
      // Page 0 was taken with nothing waiting: its share 1 waits behind its
      // share 0, and no helper is called.
      std::this_thread::sleep_for(5ms);
      EXPECT_EQ(filate(1), 0u);
      EXPECT_EQ(nastro.stato().quote_aiutate, 0u);
      archivi[0].concedi();
      // Page 1 taken with pages 2 and 3 waiting: from two, the helper takes
      // share 1 over, but share 1 of page 1 is filer 0's until share 0 of
      // page 1 is done.
      attendi_finche([&] { return archivi[1].iniziati() == 1 && filate(1) == 1; });
      if (coda == 2) attendi_finche([&] { return nastro.stato().quote_aiutate == 1; });
      std::this_thread::sleep_for(5ms);
      EXPECT_EQ(filate(1), 1u);
      EXPECT_EQ(nastro.stato().quote_aiutate, coda == 2 ? 1u : 0u);
      archivi[1].concedi();
      attendi_finche([&] { return archivi[2].iniziati() == 1; });
      if (coda == 2) {
        // The helper files share 1 of pages 2 and 3 while share 0 of page 2
        // is held, the last with one page waiting, then gives it back.
        attendi_finche([&] { return filate(1) == 4 && nastro.stato().quote_aiutate == 0; });
      } else {
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(filate(1), 2u);
      }
      EXPECT_EQ(nastro.stato().archiviate, 2u);
      archivi[2].concedi();
      archivi[3].concedi();
      nastro.smaltisci();
      controlla_registro(registro, kPagine);
    });
    if (HasFailure()) return;
  }
}

// The producer fills the place the filers emptied a round earlier.
TEST(Nastro, APlaceIsHandedOutAgainOnceEveryFilerIsPastIt) {
  sorvegliato([] {
    constexpr std::size_t kPosti = 3;
    std::vector<Voce> posti(kPosti);
    Registro registro(3);
    Nastro nastro(
        {kPosti, 64}, {2, 3}, [&](std::size_t posto, std::size_t) { ++posti[posto].tagli; },
        [&](std::size_t posto, std::size_t chi) { registra(registro, chi, posti[posto], posti[posto].numero % 7); },
        Esecuzione::thread_propri);
    for (std::size_t i = 0; i < 200; ++i) {
      const std::size_t posto = nastro.attendi_posto(i % 7);
      EXPECT_EQ(posto, i % kPosti);
      posti[posto].numero = i;
      posti[posto].dati = dati_di(i, i % 7);
      posti[posto].tagli = 0;
      nastro.accoda(posto, i % 7);
    }
    nastro.smaltisci();
    controlla_registro(registro, 200);
  });
}

// With an idle thread's sleep far past the watchdog, the ring moves on its
// wake-ups alone: every page handed over wakes a cutter, every page cut
// wakes the filers, and places freed the producer, so that a wake-up missed
// leaves the producer waiting for a place until the watchdog fires.
TEST(Nastro, MovesOnItsWakeUpsAlone) {
  constexpr std::size_t kPagine = 60;
  for (const std::size_t n : {1U, 2U, 3U, 4U, 5U, 7U, 8U, 9U, 16U, 64U}) {
    for (const Squadra squadra : {Squadra{1, 1}, Squadra{3, 2}}) {
      SCOPED_TRACE(std::to_string(n) + " places, " + std::to_string(squadra.tagliatori) + " cutters");
      sorvegliato([&] {
        std::vector<Voce> posti(n);
        Registro registro(squadra.archivisti);
        Nastro nastro(
            {n, 64, std::chrono::hours(1)}, squadra, [&](std::size_t posto, std::size_t) { ++posti[posto].tagli; },
            [&](std::size_t posto, std::size_t chi) { registra(registro, chi, posti[posto], posti[posto].numero % 5); },
            Esecuzione::thread_propri);
        for (std::size_t i = 0; i < kPagine; ++i) {
          const std::size_t posto = nastro.attendi_posto(i % 5);
          posti[posto].numero = i;
          posti[posto].dati = dati_di(i, i % 5);
          posti[posto].tagli = 0;
          nastro.accoda(posto, i % 5);
        }
        nastro.smaltisci();
        controlla_registro(registro, kPagine);
      });
    }
  }
}

// Pages handed over with no mutex, each once the page before is cut and a
// random short gap later, to threads that fall asleep as soon as they find
// nothing (no watch) and would sleep past the watchdog: a page queued just
// as cutter 0 goes to sleep still wakes it, or is seen by it, so that the
// page is cut. A page lost holds the test until the watchdog fires.
TEST(Nastro, APageQueuedAsCutterZeroFallsAsleepIsNotLost) {
  sorvegliato([] {
    std::mt19937 caso(11);
    for (const Squadra squadra : {Squadra{1, 1}, Squadra{2, 2}}) {
      constexpr std::size_t kPagine = 20000;
      std::vector<Voce> posti(2);
      Registro registro(squadra.archivisti);
      std::atomic<std::size_t> tagliate{0};
      Nastro nastro(
          {2, 64, std::chrono::hours(1), std::chrono::microseconds(0)}, squadra,
          [&](std::size_t posto, std::size_t) {
            ++posti[posto].tagli;
            tagliate.fetch_add(1);
          },
          [&](std::size_t posto, std::size_t chi) { registra(registro, chi, posti[posto], 1); },
          Esecuzione::thread_propri);
      for (std::size_t i = 0; i < kPagine; ++i) {
        const std::size_t posto = nastro.attendi_posto(1);
        posti[posto].numero = i;
        posti[posto].dati = dati_di(i, 1);
        posti[posto].tagli = 0;
        nastro.accoda(posto, 1);
        while (tagliate.load() != i + 1) std::this_thread::yield();
        // A gap of none to 30 us, in which cutter 0 wakes the filers, looks
        // for the next page and goes to sleep, or is asleep.
        const auto fine = std::chrono::steady_clock::now() + std::chrono::nanoseconds(caso() % 30000);
        while (std::chrono::steady_clock::now() < fine) {
        }
      }
      nastro.smaltisci();
      controlla_registro(registro, kPagine);
      if (testing::Test::HasFailure()) return;
    }
  });
}

// One page at a time, each handed over only once every cutter and filer is
// asleep past its watch, and with their sleep far past the watchdog: each
// page is cut and filed on the wake-ups of its hand-over and of its cut
// alone, and the end or a stop wakes every sleeper, whatever the ring's
// size. A wake-up missed holds the test until the watchdog fires.
TEST(Nastro, EveryStepWakesTheSleepersItLetsGoOn) {
  for (const std::size_t n : {1U, 2U, 8U, 9U, 16U}) {
    for (const Squadra squadra : {Squadra{1, 1}, Squadra{3, 2}}) {
      for (const bool fermata : {false, true}) {
        SCOPED_TRACE(std::to_string(n) + " places, " + std::to_string(squadra.tagliatori) + " cutters, " +
                     (fermata ? "stopped" : "ended"));
        sorvegliato([&] {
          const std::size_t pagine = n + 3;
          std::vector<Voce> posti(n);
          Registro registro(squadra.archivisti);
          Nastro nastro(
              {n, 64, std::chrono::hours(1)}, squadra, [&](std::size_t posto, std::size_t) { ++posti[posto].tagli; },
              [&](std::size_t posto, std::size_t chi) { registra(registro, chi, posti[posto], 2); },
              Esecuzione::thread_propri);
          const auto dormono = [&] {
            const StatoNastro stato = nastro.stato();
            return stato.tagliatori_dormono == squadra.tagliatori && stato.archivisti_dormono == squadra.archivisti;
          };
          for (std::size_t i = 0; i < pagine; ++i) {
            attendi_finche(dormono);
            const std::size_t posto = nastro.attendi_posto(2);
            posti[posto].numero = i;
            posti[posto].dati = dati_di(i, 2);
            posti[posto].tagli = 0;
            nastro.accoda(posto, 2);
            attendi_finche([&] { return nastro.stato().archiviate == i + 1; });
          }
          attendi_finche(dormono);
          if (fermata) {
            nastro.ferma();
          } else {
            nastro.smaltisci();
          }
          controlla_registro(registro, pagine);
        });
        if (HasFailure()) return;
      }
    }
  }
}

TEST(Nastro, WithoutThreadsEachPageIsCutAndFiledAsItIsQueued) {
  std::vector<std::string> lavori;
  Nastro nastro(
      {2, 4}, {3, 2}, [&](std::size_t posto, std::size_t chi) { lavori.push_back("t" + std::to_string(posto + chi)); },
      [&](std::size_t, std::size_t chi) { lavori.push_back("a" + std::to_string(chi)); }, Esecuzione::in_linea);
  EXPECT_TRUE(nastro.in_linea());
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t posto = nastro.attendi_posto(100);  // far over the byte bound
    nastro.accoda(posto, 100);
    EXPECT_EQ(nastro.stato().consegnate, 0u);
  }
  nastro.smaltisci();
  EXPECT_EQ(lavori, (std::vector<std::string>{"t0", "a0", "a1", "t0", "a0", "a1", "t0", "a0", "a1"}));
}

TEST(Nastro, WithoutThreadsAFailureComesOutOfItsHandOver) {
  std::size_t numero = 0;
  Nastro nastro(
      {2, 4}, {1, 2},
      [&](std::size_t, std::size_t) {
        if (numero == 1) throw std::runtime_error("page 1");
      },
      [](std::size_t, std::size_t) {}, Esecuzione::in_linea);
  EXPECT_NO_THROW(nastro.accoda(nastro.attendi_posto(1), 1));
  numero = 1;
  EXPECT_THROW(nastro.accoda(nastro.attendi_posto(1), 1), std::runtime_error);
  EXPECT_NO_THROW(nastro.smaltisci());
}

// Failures on several threads at once: the earliest page's comes out, of
// `controlla`, `attendi_posto` and `smaltisci` alike, and is handed to
// `fine` once, after every earlier page was filed by every filer; nothing
// at or after the failing page is filed.
TEST(Nastro, TheEarliestPagesFailureWinsWhateverOrderTheyStrike) {
  struct Caso {
    const char* nome;
    std::size_t taglio_fallito;   // page whose cutting fails, or none
    std::size_t archivio_fallito; // page whose filing fails on filer 1, or none
    std::size_t attesa;           // the page named
    bool taglio_ultimo;           // the earlier page's cutter is let go last
  };
  constexpr std::size_t kNessuna = 1000;
  const Caso casi[] = {
      {"cutting at 2, filing at 5", 2, 5, 2, false},
      {"filing at 1, cutting at 3", 3, 1, 1, false},
      {"cutting at 4 first, then at 1", 1, kNessuna, 1, true},
      {"filing at 0 only", kNessuna, 0, 0, false},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    sorvegliato([&] {
      constexpr std::size_t kPagine = 8;
      std::vector<Voce> posti(kPagine);
      Registro registro(2);
      Passi lento;  // holds the cutting of page caso.attesa
      const Liberazione liberazione{lento};
      std::atomic<int> avvisi{0};
      std::vector<std::size_t> archiviate_all_avviso(2, 0);
      std::mutex mutex_avviso;
      std::string avvisato;
      Nastro nastro(
          {kPagine, 1000}, {3, 2},
          [&](std::size_t posto, std::size_t) {
            const std::size_t numero = posti[posto].numero;
            if (caso.taglio_ultimo && numero == caso.attesa) lento.entra();
            ++posti[posto].tagli;
            if (numero == caso.taglio_fallito || (caso.taglio_ultimo && numero == 4)) {
              throw std::runtime_error("cut " + std::to_string(numero));
            }
          },
          [&](std::size_t posto, std::size_t chi) {
            const std::size_t numero = posti[posto].numero;
            if (chi == 1 && numero == caso.archivio_fallito) throw std::runtime_error("file " + std::to_string(numero));
            const std::lock_guard<std::mutex> blocco(mutex_avviso);
            registro.pagine[chi].push_back(numero);
          },
          Esecuzione::thread_propri, [&](std::exception_ptr errore) {
            ++avvisi;
            const std::lock_guard<std::mutex> blocco(mutex_avviso);
            for (std::size_t f = 0; f < 2; ++f) archiviate_all_avviso[f] = registro.pagine[f].size();
            try {
              std::rethrow_exception(errore);
            } catch (const std::runtime_error& e) {
              avvisato = e.what();
            }
          });
      // The page loop: a failure comes out of a hand-over or of the end.
      auto fine = std::async(std::launch::async, [&]() -> std::string {
        try {
          for (std::size_t i = 0; i < kPagine; ++i) {
            const std::size_t posto = nastro.attendi_posto(1);
            posti[posto].numero = i;
            posti[posto].dati = dati_di(i, 1);
            nastro.accoda(posto, 1);
          }
          nastro.smaltisci();
        } catch (const std::runtime_error& e) {
          return e.what();
        }
        return "no failure";
      });
      if (caso.taglio_ultimo) {
        // Page 4's failure is known while page 1 is still being cut: it is
        // not the earliest yet, so nothing ends.
        attendi_finche([&] { return posti[4].tagli == 1; });
        EXPECT_EQ(fine.wait_for(20ms), std::future_status::timeout);
        EXPECT_EQ(avvisi.load(), 0);
        lento.concedi();
      }
      const std::string nome =
          (caso.attesa == caso.archivio_fallito ? "file " : "cut ") + std::to_string(caso.attesa);
      EXPECT_EQ(fine.get(), nome);
      // Given again, and to `fine` once, once every filer had every earlier page.
      EXPECT_THROW(nastro.smaltisci(), std::runtime_error);
      EXPECT_EQ(avvisi.load(), 1);
      EXPECT_EQ(avvisato, nome);
      for (std::size_t f = 0; f < 2; ++f) {
        EXPECT_GE(archiviate_all_avviso[f], caso.attesa) << "filer " << f;
        const auto& pagine = registro.pagine[f];
        for (std::size_t i = 0; i < pagine.size(); ++i) EXPECT_EQ(pagine[i], i) << "filer " << f;
      }
      // The failing filer stops at its page; a page that failed to be cut
      // is filed by none.
      if (caso.attesa == caso.archivio_fallito) {
        EXPECT_EQ(registro.pagine[1].size(), caso.attesa);
      } else {
        for (std::size_t f = 0; f < 2; ++f) EXPECT_EQ(registro.pagine[f].size(), caso.attesa) << "filer " << f;
      }
    });
  }
}

// A failure while the producer waits for a place ends its wait with it.
TEST(Nastro, AFailureEndsTheProducersWait) {
  sorvegliato([] {
    constexpr LimitiCoda kLimiti{2, 100};
    Passi passi;
    std::vector<Voce> posti(kLimiti.posti);
    Nastro nastro(
        kLimiti, {2, 2}, [](std::size_t, std::size_t) {},
        [&](std::size_t posto, std::size_t chi) {
          if (chi != 0) return;
          passi.entra();
          throw std::runtime_error("page " + std::to_string(posti[posto].numero));
        },
        Esecuzione::thread_propri);
    const Liberazione liberazione{passi};
    auto produttore = std::async(std::launch::async, [&]() -> std::size_t {
      for (std::size_t i = 0;; ++i) {
        try {
          const std::size_t posto = nastro.attendi_posto(1);
          posti[posto].numero = i;
          nastro.accoda(posto, 1);
        } catch (const std::runtime_error& errore) {
          EXPECT_STREQ(errore.what(), "page 0");
          return i;
        }
      }
    });
    attendi_finche([&] { return passi.iniziati() == 1 && nastro.stato().produttore_attende; });
    passi.concedi();
    EXPECT_EQ(produttore.get(), kLimiti.posti);
  });
}

// Stopping with pages in the ring: whatever was filed is the same first
// pages on every filer, and the stop returns. Through `ferma` and through
// the destructor.
TEST(Nastro, StoppingLeavesWholePagesOnEveryFiler) {
  std::mt19937 caso(3);
  for (int giro = 0; giro < 30; ++giro) {
    SCOPED_TRACE("round " + std::to_string(giro));
    sorvegliato([&] {
      const LimitiCoda limiti{1 + caso() % 6, 64};
      const Squadra squadra{1 + caso() % 3, 1 + caso() % 4};
      const unsigned seme = static_cast<unsigned>(caso());
      std::vector<Voce> posti(limiti.posti);
      Registro registro(squadra.archivisti);
      std::mutex mutex;
      {
        Nastro nastro(
            limiti, squadra, [&](std::size_t posto, std::size_t) { ++posti[posto].tagli; },
            [&](std::size_t posto, std::size_t chi) {
              thread_local std::mt19937 lento(seme);
              if (lento() % 8 == 0) std::this_thread::sleep_for(50us);
              const std::lock_guard<std::mutex> blocco(mutex);
              registra(registro, chi, posti[posto], 3);
            },
            Esecuzione::thread_propri);
        const std::size_t pagine = caso() % 60;
        for (std::size_t i = 0; i < pagine; ++i) {
          const std::size_t posto = nastro.attendi_posto(3);
          posti[posto].numero = i;
          posti[posto].dati = dati_di(i, 3);
          posti[posto].tagli = 0;
          nastro.accoda(posto, 3);
        }
        if (giro % 2 == 0) {
          nastro.ferma();
          nastro.ferma();  // a second stop, and the destructor's, are harmless
        }
      }
      controlla_registro(registro, registro.pagine[0].size());
    });
    if (HasFailure()) return;
  }
}

// Many pages of random sizes, with the producer and the threads at random
// moments slower, and random counts of each: every filer gets every page
// once, whole, cut, and in order, and the bounds hold on every page taken.
TEST(Nastro, StressOfRandomSizesSpeedsAndThreads) {
  sorvegliato([] {
    std::mt19937 caso(7);
    for (int giro = 0; giro < 40; ++giro) {
      const LimitiCoda limiti{1 + caso() % 8, caso() % 64};
      const Squadra squadra{1 + caso() % 4, 1 + caso() % 4};
      const std::size_t voci = 100 + caso() % 500;
      std::vector<std::size_t> dimensioni(voci);
      for (std::size_t& byte : dimensioni) byte = caso() % (limiti.byte * 2 + 2);
      const unsigned seme = static_cast<unsigned>(caso());
      SCOPED_TRACE("round " + std::to_string(giro));
      std::vector<Voce> posti(limiti.posti);
      Registro registro(squadra.archivisti);
      Nastro* visto = nullptr;
      const auto forse_lento = [seme] {
        thread_local std::mt19937 lento(seme);
        if (lento() % 16 == 0) std::this_thread::yield();
        if (lento() % 64 == 0) std::this_thread::sleep_for(50us);
      };
      Nastro nastro(
          limiti, squadra,
          [&](std::size_t posto, std::size_t) {
            forse_lento();
            ++posti[posto].tagli;
          },
          [&](std::size_t posto, std::size_t chi) {
            controlla_limiti(limiti, visto->stato());
            forse_lento();
            registra(registro, chi, posti[posto], dimensioni[posti[posto].numero]);
          },
          Esecuzione::thread_propri);
      visto = &nastro;
      for (std::size_t i = 0; i < voci; ++i) {
        const std::size_t posto = nastro.attendi_posto(dimensioni[i]);
        posti[posto].numero = i;
        posti[posto].dati = dati_di(i, dimensioni[i]);
        posti[posto].tagli = 0;
        nastro.accoda(posto, dimensioni[i]);
        if (caso() % 16 == 0) std::this_thread::yield();
        if (caso() % 64 == 0) std::this_thread::sleep_for(50us);
      }
      nastro.smaltisci();
      controlla_registro(registro, voci);
      if (testing::Test::HasFailure()) return;
    }
  });
}

}  // namespace
