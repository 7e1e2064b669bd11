// CodaPagine: pages go from one producer to the consumer's thread in order,
// whole, and never more than the bounds allow, whatever the order of their
// sizes. With tiny bounds and a consumer that takes one page per step of the
// test, every state the queue passes through is checked against a plain
// model of the admission rule; a stress run mixes sizes and both sides'
// speeds. Every test that can wait runs under a watchdog: a hang fails it
// and ends the program instead of stalling the run.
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

#include "coda_pagine.hpp"
#include "sorveglianza.hpp"

namespace {

using namespace std::chrono_literals;
using sorveglianza::sorvegliato;

// Polls until `condizione` holds; only inside `sorvegliato`.
void attendi_finche(const std::function<bool()>& condizione) {
  while (!condizione()) std::this_thread::sleep_for(100us);
}

struct Voce {
  std::size_t numero = 0;
  std::string dati;
};

// Item `numero`, `byte` bytes long, with bytes that tell it from the others.
Voce voce(std::size_t numero, std::size_t byte) {
  return {numero, std::string(byte, static_cast<char>('a' + numero % 26))};
}

// The consumer's side of a test that moves it on one page at a time: each
// page it takes waits for a step that the test grants.
class Passi {
 public:
  // On the consumer's thread: counts the page taken, then waits for a step.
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
  // From now on no page waits.
  void libera_tutto() {
    const std::lock_guard<std::mutex> blocco(mutex_);
    liberi_ = true;
    concesso_.notify_all();
  }
  // Pages the consumer has taken so far.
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

// Lets the consumer go when a test leaves early, so the queue's stop, which
// waits for the page in process, does not wait for a step never granted.
struct Liberazione {
  Passi& passi;
  ~Liberazione() { passi.libera_tutto(); }
};

// The admission rule as stated, for a queue of `pieni` pages of `byte` bytes.
bool ammessa(const LimitiCoda& limiti, std::size_t pieni, std::size_t byte, std::size_t nuova) {
  return pieni == 0 || (pieni < limiti.posti && byte + nuova <= limiti.byte);
}

// What the consumer checks on every page it takes: the queue, with that
// page still in it, holds no more than the bounds allow.
void controlla_limiti(const LimitiCoda& limiti, const StatoCoda& stato) {
  EXPECT_GE(stato.pieni, 1u);
  EXPECT_LE(stato.pieni, limiti.posti);
  EXPECT_TRUE(stato.pieni == 1 || stato.byte <= limiti.byte)
      << stato.pieni << " pages of " << stato.byte << " bytes queued over a bound of " << limiti.byte;
}

void controlla_voci(const std::vector<Voce>& prese, const std::vector<std::size_t>& dimensioni) {
  ASSERT_EQ(prese.size(), dimensioni.size());
  for (std::size_t i = 0; i < prese.size(); ++i) {
    EXPECT_EQ(prese[i].numero, i);
    EXPECT_TRUE(prese[i].dati == voce(i, dimensioni[i]).dati) << "item " << i << " arrived changed";
  }
}

// The producer on a thread of its own hands over pages of `dimensioni`
// bytes; the consumer is held on each page until the test has compared the
// queue with the model: pages [k, j) queued while page k is in process,
// where j grows as long as the next page is admitted, and the producer
// waits exactly when a page is left that is not.
void controlla_a_passi(const LimitiCoda& limiti, const std::vector<std::size_t>& dimensioni) {
  sorvegliato([&] {
    Passi passi;
    std::vector<Voce> prese;
    std::atomic<std::size_t> consegnate{0};
    CodaPagine<Voce> coda(limiti, [&](Voce& presa) {
      prese.push_back(presa);
      controlla_limiti(limiti, coda.stato());
      presa.dati.clear();
      passi.entra();
    });
    // A test that leaves early lets the consumer go first, then waits for
    // the producer, then stops the queue.
    std::future<void> produttore;
    const Liberazione liberazione{passi};
    produttore = std::async(std::launch::async, [&] {
      for (std::size_t i = 0; i < dimensioni.size(); ++i) {
        Voce nuova = voce(i, dimensioni[i]);
        coda.consegna(nuova, dimensioni[i]);
        consegnate = i + 1;
      }
      coda.concludi();
    });

    const std::size_t n = dimensioni.size();
    std::size_t j = 0;
    std::size_t byte = 0;
    for (std::size_t k = 0; k < n; ++k) {
      while (j < n && ammessa(limiti, j - k, byte, dimensioni[j])) byte += dimensioni[j++];
      StatoCoda stato;
      attendi_finche([&] {
        if (passi.iniziati() != k + 1) return false;
        // The count first: with the consumer held the queue only grows, so
        // a state read after it holds every page counted, and one read
        // before could miss the last pages of a count that has reached n.
        const std::size_t c = consegnate;
        stato = coda.stato();
        return c == n ||
               (stato.produttore_attende && !ammessa(limiti, stato.pieni, stato.byte, dimensioni[c]));
      });
      SCOPED_TRACE("page " + std::to_string(k) + " in process");
      EXPECT_EQ(stato.pieni, j - k);
      EXPECT_EQ(stato.byte, byte);
      EXPECT_EQ(stato.produttore_attende, j < n);
      EXPECT_EQ(consegnate.load(), j);
      if (testing::Test::HasFailure()) return;
      byte -= dimensioni[k];
      passi.concedi();
    }
    produttore.get();
    controlla_voci(prese, dimensioni);
  });
}

TEST(CodaPagine, EveryOrderOfSizesFollowsTheAdmissionRule) {
  struct Caso {
    const char* nome;
    LimitiCoda limiti;
    std::vector<std::size_t> dimensioni;
  };
  const std::vector<Caso> casi = {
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
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    controlla_a_passi(caso.limiti, caso.dimensioni);
    if (HasFailure()) return;
  }
}

TEST(CodaPagine, RandomSizesFollowTheAdmissionRule) {
  std::mt19937 caso(20240521);
  for (int giro = 0; giro < 40; ++giro) {
    const LimitiCoda limiti{1 + caso() % 4, caso() % 12};
    std::vector<std::size_t> dimensioni(caso() % 30);
    for (std::size_t& byte : dimensioni) byte = caso() % (limiti.byte + 4);
    SCOPED_TRACE("round " + std::to_string(giro) + ": " + std::to_string(limiti.posti) + " places, " +
                 std::to_string(limiti.byte) + " bytes");
    controlla_a_passi(limiti, dimensioni);
    if (HasFailure()) return;
  }
}

// The producer fills the place the consumer emptied a round earlier, and
// gets back what the consumer left there: storage to reuse.
TEST(CodaPagine, EachHandOverGivesBackTheItemItsPlaceHeld) {
  sorvegliato([] {
    constexpr std::size_t kPosti = 3;
    constexpr std::size_t kVoci = 200;
    CodaPagine<Voce> coda({kPosti, 64}, [](Voce& presa) { presa.dati = "done"; });
    for (std::size_t i = 0; i < kVoci; ++i) {
      Voce nuova = voce(i, i % 7);
      coda.consegna(nuova, nuova.dati.size());
      if (i < kPosti) {
        EXPECT_EQ(nuova.dati, "") << i;
      } else {
        EXPECT_EQ(nuova.numero, i - kPosti);
        EXPECT_EQ(nuova.dati, "done") << i;
      }
    }
    coda.concludi();
  });
}

TEST(CodaPagine, WithoutAThreadEachPageIsProcessedAsItIsHandedOver) {
  std::vector<std::size_t> prese;
  CodaPagine<Voce> coda({2, 4}, [&](Voce& presa) { prese.push_back(presa.numero); }, Esecuzione::in_linea);
  for (std::size_t i = 0; i < 10; ++i) {
    Voce nuova = voce(i, i);  // sizes far over the byte bound
    coda.consegna(nuova, i);
    ASSERT_EQ(prese.size(), i + 1);
    EXPECT_EQ(prese.back(), i);
    EXPECT_EQ(coda.stato().pieni, 0u);
  }
  coda.concludi();
}

TEST(CodaPagine, WithoutAThreadAFailureComesOutOfItsHandOver) {
  CodaPagine<Voce> coda(
      {2, 4},
      [](Voce& presa) {
        if (presa.numero == 1) throw std::runtime_error("page 1");
      },
      Esecuzione::in_linea);
  Voce prima = voce(0, 1);
  EXPECT_NO_THROW(coda.consegna(prima, 1));
  Voce seconda = voce(1, 1);
  EXPECT_THROW(coda.consegna(seconda, 1), std::runtime_error);
  EXPECT_NO_THROW(coda.concludi());
}

// Stopping with pages queued: the page in process is finished, the queued
// ones are dropped, and the stop returns. Through `ferma` and through the
// destructor.
TEST(CodaPagine, StoppingDropsTheQueuedPages) {
  for (const bool distruttore : {false, true}) {
    SCOPED_TRACE(distruttore ? "destructor" : "ferma");
    sorvegliato([&] {
      constexpr LimitiCoda kLimiti{3, 100};
      Passi passi;
      std::vector<std::size_t> prese;
      // Outlives the queue: it lets the page in process go once the stop is
      // asked for, while the stop waits for that page.
      std::future<void> sblocco;
      {
        CodaPagine<Voce> coda(kLimiti, [&](Voce& presa) {
          prese.push_back(presa.numero);
          passi.entra();
        });
        for (std::size_t i = 0; i < kLimiti.posti; ++i) {
          Voce nuova = voce(i, 10);
          coda.consegna(nuova, 10);
        }
        attendi_finche([&] { return passi.iniziati() == 1; });
        EXPECT_EQ(coda.stato().pieni, kLimiti.posti);
        sblocco = std::async(std::launch::async, [&] {
          attendi_finche([&] { return coda.stato().fermata; });
          passi.concedi();
        });
        if (!distruttore) {
          coda.ferma();
          coda.ferma();  // a second stop, and the destructor's, are harmless
        }
      }
      sblocco.get();
      EXPECT_EQ(prese, std::vector<std::size_t>{0});
    });
  }
}

// A failure of the consumer while the producer waits for a place: the wait
// ends with the failure, and `concludi` gives it again.
TEST(CodaPagine, AFailureOfTheConsumerEndsTheProducersWait) {
  sorvegliato([] {
    constexpr LimitiCoda kLimiti{2, 100};
    Passi passi;
    CodaPagine<Voce> coda(kLimiti, [&](Voce& presa) {
      passi.entra();
      throw std::runtime_error("page " + std::to_string(presa.numero));
    });
    std::future<std::size_t> produttore;
    const Liberazione liberazione{passi};
    produttore = std::async(std::launch::async, [&]() -> std::size_t {
      for (std::size_t i = 0;; ++i) {
        Voce nuova = voce(i, 1);
        try {
          coda.consegna(nuova, 1);
        } catch (const std::runtime_error& errore) {
          EXPECT_STREQ(errore.what(), "page 0");
          try {
            coda.concludi();
            ADD_FAILURE() << "concludi forgot the failure";
          } catch (const std::runtime_error& ancora) {
            EXPECT_STREQ(ancora.what(), "page 0");
          }
          return i;
        }
      }
    });
    attendi_finche([&] { return passi.iniziati() == 1 && coda.stato().produttore_attende; });
    passi.concedi();
    EXPECT_EQ(produttore.get(), kLimiti.posti);
  });
}

// A failure while the producer does not wait: the next hand-over or
// `concludi` gives it, and no page after the failing one is processed.
TEST(CodaPagine, AFailureOfTheConsumerComesBackAtTheNextHandOverOrAtTheEnd) {
  for (const std::size_t consegne : {std::size_t{1}, std::size_t{50}}) {
    SCOPED_TRACE(std::to_string(consegne) + " hand-overs");
    sorvegliato([&] {
      constexpr LimitiCoda kLimiti{4, 100};
      std::vector<std::size_t> prese;
      CodaPagine<Voce> coda(kLimiti, [&](Voce& presa) {
        prese.push_back(presa.numero);
        throw std::runtime_error("page " + std::to_string(presa.numero));
      });
      std::size_t fatte = 0;
      try {
        for (; fatte < consegne; ++fatte) {
          Voce nuova = voce(fatte, 1);
          coda.consegna(nuova, 1);
        }
        coda.concludi();
        ADD_FAILURE() << "the failure was lost";
      } catch (const std::runtime_error& errore) {
        EXPECT_STREQ(errore.what(), "page 0");
      }
      // Once page 0 failed, at most the pages that fit besides it get in.
      EXPECT_LE(fatte, kLimiti.posti);
      EXPECT_EQ(prese, std::vector<std::size_t>{0});
    });
  }
}

// Many pages of random sizes, with either side at random moments slower:
// every page arrives once, whole and in order, and the bounds hold on every
// page taken. Some rounds stop early: what was processed is then a prefix.
TEST(CodaPagine, StressOfRandomSizesAndSpeeds) {
  sorvegliato([] {
    std::mt19937 caso(7);
    for (int giro = 0; giro < 60; ++giro) {
      const LimitiCoda limiti{1 + caso() % 8, caso() % 64};
      const std::size_t voci = 200 + caso() % 800;
      const bool ferma_prima = giro % 5 == 4;
      const std::size_t fine = ferma_prima ? caso() % voci : voci;
      std::vector<std::size_t> dimensioni(voci);
      for (std::size_t& byte : dimensioni) byte = caso() % (limiti.byte * 2 + 2);
      const unsigned seme_consumatore = static_cast<unsigned>(caso());
      SCOPED_TRACE("round " + std::to_string(giro));

      std::mt19937 lento(seme_consumatore);
      std::vector<Voce> prese;
      CodaPagine<Voce> coda(limiti, [&](Voce& presa) {
        controlla_limiti(limiti, coda.stato());
        if (lento() % 16 == 0) std::this_thread::yield();
        if (lento() % 64 == 0) std::this_thread::sleep_for(50us);
        prese.push_back(std::move(presa));
      });
      Voce nuova;
      for (std::size_t i = 0; i < fine; ++i) {
        nuova.numero = i;
        nuova.dati.assign(dimensioni[i], static_cast<char>('a' + i % 26));
        coda.consegna(nuova, dimensioni[i]);
        if (caso() % 16 == 0) std::this_thread::yield();
        if (caso() % 64 == 0) std::this_thread::sleep_for(50us);
      }
      if (ferma_prima) {
        coda.ferma();
        ASSERT_LE(prese.size(), fine);
        dimensioni.resize(prese.size());
      } else {
        coda.concludi();
      }
      controlla_voci(prese, dimensioni);
      if (testing::Test::HasFailure()) return;
    }
  });
}

}  // namespace
