// Nastro: the ring of places through which the page loop hands its pages to
// a pool of cutters and to a set of filers, and the threads that serve it.
//
// Threads. The producer (the page loop) hands over pages one at a time, in
// page order. Each of `tagliatori` cutter threads takes the oldest page no
// cutter has taken yet, so any page goes to any cutter and several pages
// are cut at once, in any order. Cutter 0 takes a page whenever one waits;
// the others are its helpers: one joins in once `coda_aiuto` pages or more
// wait to be cut, and goes on while half as many wait. Where the page loop or
// the filers are the slowest part, pages seldom wait that long, and the
// helpers sleep and cost nothing. Filing a page is split into `archivisti`
// shares, and each share of every page is filed once, in page order, once
// the page is cut: pages reach every share in the order they were handed
// over, whatever order they were cut in. Filer 0 files every share that no
// helper holds, all the shares of a page in one go; filer s > 0 is share
// s's helper, which takes the share over once `coda_aiuto` cut pages wait
// for it and gives it back once fewer than half as many do. A place is free
// again once every share is past its page.
//
// Admission. A page of `byte` bytes is admitted when the ring is empty, or
// when a place is free and the bytes of the pages in the ring plus `byte`
// stay within the byte bound: so a page larger than the whole bound passes
// alone. The producer waits while its page is not admitted.
//
// Places. Place i holds page number s (counted from 0 as handed over) with
// i = s mod the places. The producer owns a free place from `attendi_posto`
// to `accoda`; a cutter owns the page it took until it is cut; filers then
// read it together, each its own share, until the last one is past it. The
// contents of a place are the caller's; only these rules order them, with
// the mutex taken between one owner and the next, but for the producer's
// own two steps: an admitted page's place is handed out and queued with no
// mutex taken, the place's freeing seen through the count of places freed
// and the page published by the count of pages handed over. The producer
// takes the mutex only to wait, and to wake a sleeping cutter 0.
//
// Failures. Work that throws is a failure of its page. Pages after the
// earliest known failure are neither cut nor filed. A failure is certain to
// be the earliest once every filer is past every earlier page: then it is
// handed to `fine`, when set, on the thread that made it certain (the
// driver ends the process there, even while the page loop waits in a file
// step), and `attendi_posto`, `controlla` and `smaltisci` rethrow it.
//
// Without threads (Esecuzione::in_linea, or when a thread cannot be
// started) each page is cut and then filed by every filer in turn on the
// producer's thread as it is queued, and its failure comes out of `accoda`.
//
// Idle threads. A cutter or a filer that finds nothing to do first watches
// its kind's step count for a short while, without the mutex, and takes up
// the work that comes in that time without being woken; only then does it
// sleep, until a wake-up or its idle sleep. The cutters count the pages
// handed over, the filers the pages cut, and both the end and a stop: a
// filer that watches is not called back by a page it cannot file yet. The
// watch lasts a short while from the start of the idle spell, however many
// steps it sees that bring the watcher no work (a page another cutter
// took): a thread that keeps finding nothing sleeps. A sleeper is woken by
// every change it may go on from: a page handed over (cutter 0), a cutter
// taking a page with `coda_aiuto` pages still waiting behind it (a
// cutter's helper), a page cut or a share given back (filer 0), filer 0
// taking a page with `coda_aiuto` cut pages waiting behind it or giving
// back a share a helper waits for (a filer's helper), the end, a stop. A
// helper does not watch: it sleeps as soon as too few pages wait, and the
// producer never wakes one.
//
// Every call but `stato` is the producer's, from one thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "filiera/annotazioni.hpp"
#include "thread_piattaforma.hpp"

struct LimitiCoda {
  std::size_t posti = 1;  // pages in the ring at most, at least 1
  std::size_t byte = 0;   // their bytes at most, a lone page apart
  // How long an idle cutter or filer sleeps before it looks again by
  // itself: a safety net only. Every page handed over wakes a sleeping
  // cutter and every page cut the sleeping filers, so the ring moves on its
  // wake-ups alone, and a page loop that waits elsewhere (a file step that
  // blocks) leaves the threads asleep, not waking to look.
  std::chrono::milliseconds sonno{std::chrono::hours(1)};
  // How long an idle thread watches for work before it sleeps: about the
  // gap between two short pages on the page loop, so that a page that
  // comes while the thread watches costs no wake-up. Tests make it 0, so
  // that threads fall asleep as the pages come.
  std::chrono::microseconds veglia{200};
};

// Threads of each kind, at least 1 each.
struct Squadra {
  std::size_t tagliatori = 1;
  std::size_t archivisti = 1;
  // Pages waiting to be cut, or cut and waiting for a share, from which a
  // helper joins in, at least 1.
  std::size_t coda_aiuto = 2;
};

enum class Esecuzione { thread_propri, in_linea };

// A snapshot, for tests.
struct StatoNastro {
  std::uint64_t consegnate = 0;   // pages handed over
  std::uint64_t tagliate = 0;     // of them, cut from the first on, with none missing
  std::uint64_t archiviate = 0;   // of them, past every filer
  std::size_t byte = 0;           // of the pages in the ring
  bool produttore_attende = false;
  bool in_linea = false;
  std::size_t tagliatori_dormono = 0;  // cutters asleep: cutter 0 past its watch, helpers
  std::size_t archivisti_dormono = 0;  // filers asleep: filer 0 past its watch, helpers
  std::size_t quote_aiutate = 0;       // shares their helpers hold
};

class Nastro {
 public:
  // The work on the page in place `posto`: cutting it on cutter `chi`,
  // filing its share `chi`.
  using Lavoro = std::function<void(std::size_t posto, std::size_t chi)>;
  // Told of the failure certain to be the earliest; need not return.
  using Fine = std::function<void(std::exception_ptr)>;

  // Starts the threads, which call the work: everything it uses must be
  // ready.
  Nastro(LimitiCoda limiti, Squadra squadra, Lavoro taglio, Lavoro archiviazione, Esecuzione esecuzione,
         Fine fine = {});
  Nastro(const Nastro&) = delete;
  Nastro& operator=(const Nastro&) = delete;
  // Stops the threads (`ferma`).
  ~Nastro();

  // Waits until a page of `byte` bytes is admitted and returns the place it
  // is to be written to. A failure known: waits until it is certain, then
  // rethrows it.
  std::size_t attendi_posto(std::size_t byte);
  // Queues the place returned by `attendi_posto`, now filled; without
  // threads, cuts and files it here.
  void accoda(std::size_t posto, std::size_t byte);
  // With a failure known, as attendi_posto; otherwise nothing, at the cost
  // of one atomic load.
  void controlla();
  // Waits until every page handed over is filed, or a failure is certain,
  // and stops the threads; rethrows the failure, each time it is called.
  // Nothing may be handed over after it.
  void smaltisci();
  // Stops the threads once every filer has filed the pages some filer
  // already took, so that whole pages only are filed; the rest is dropped.
  // Nothing may be handed over after it.
  void ferma();

  bool in_linea() const { return in_linea_; }
  StatoNastro stato() const;

 private:
  static constexpr std::uint64_t kNessuna = UINT64_MAX;

  // The pages handed over, with everything the producer wrote into their
  // places before it queued them.
  std::uint64_t consegnate() const { return consegnate_.load(std::memory_order_acquire); }
  // The pages past every share, with everything the filers did with their
  // places.
  std::uint64_t liberate() const { return liberate_.load(std::memory_order_acquire); }
  std::size_t occupati() const { return static_cast<std::size_t>(consegnate() - liberate()); }
  // Also without the mutex, from the producer: what it reads then is at
  // worst older than the ring is, with more pages and bytes in it, so that a
  // page it admits is admitted.
  bool ammessa(std::size_t byte) const;
  bool certo() const REQUIRES(mutex_);
  bool tutto_archiviato() const REQUIRES(mutex_) { return liberate() == consegnate(); }
  // Records the failure of page `pagina` when it is earlier than the known one.
  void fallisce(std::uint64_t pagina, std::exception_ptr errore) REQUIRES(mutex_);
  // Wakes whoever a change of state lets go on; returns the failure to hand
  // to `fine` when it has just become certain.
  std::exception_ptr dopo_un_passo() REQUIRES(mutex_);
  void avvisa(std::exception_ptr certo) EXCLUDES(mutex_);
  // A step that may let an idle cutter, an idle filer, or either go on.
  // The producer's hand-over steps the cutters without the mutex.
  void passo_tagliatori() { passi_tagliatori_.fetch_add(1, std::memory_order_relaxed); }
  void passo_archivisti() REQUIRES(mutex_) { passi_archivisti_.fetch_add(1, std::memory_order_relaxed); }
  void passo() REQUIRES(mutex_) {
    passo_tagliatori();
    passo_archivisti();
  }
  // An idle spell's watch: it ends a short while after the spell began,
  // however many steps it saw that were no work for the watcher.
  struct Veglia {
    bool iniziata = false;
    std::chrono::steady_clock::time_point fine;
  };
  // Watches the step count `passi` without the mutex until it moves or the
  // spell's watch is over, and returns true; the caller then looks at the
  // ring again. Once the watch is over, false: time to sleep.
  bool guarda(const std::atomic<std::uint64_t>& passi, Veglia& veglia) REQUIRES(mutex_);
  // Enough pages wait to be cut for a helper to take one.
  bool da_aiutare() const REQUIRES(mutex_) { return consegnate() - prese_ >= squadra_.coda_aiuto; }
  // Enough pages wait for a helper that joined in to go on: half as many,
  // and at least one.
  bool resta_ad_aiutare() const REQUIRES(mutex_) {
    return consegnate() - prese_ >= std::max<std::size_t>(squadra_.coda_aiuto / 2, 1);
  }
  void ciclo_taglio(std::size_t tagliatore) EXCLUDES(mutex_);
  // A helper's wait for enough pages to join in; false once it is to end.
  bool attendi_da_aiutare(Blocco& blocco) REQUIRES(mutex_);
  // Every sleeping thread, for the end or a stop.
  void sveglia_tutti() REQUIRES(mutex_);
  // Share `quota` is done: past the last page, the stop's bound or the
  // earliest failure.
  bool quota_finita(std::size_t quota) const REQUIRES(mutex_);
  // A page of share `quota` is being filed: taken, and neither filed nor
  // failed yet (a failed share is done).
  bool quota_in_mano(std::size_t quota) const REQUIRES(mutex_) { return in_mano_[quota] > archiviate_[quota]; }
  // Enough cut pages wait for share `quota` for its helper to take it over,
  // or, once it has, to keep it: half as many, and at least one.
  bool da_aiutare_quota(std::size_t quota) const REQUIRES(mutex_) {
    return !quota_finita(quota) && tagliate_ - archiviate_[quota] >= squadra_.coda_aiuto;
  }
  bool resta_ad_aiutare_quota(std::size_t quota) const REQUIRES(mutex_) {
    return !quota_finita(quota) &&
           tagliate_ - archiviate_[quota] >= std::max<std::size_t>(squadra_.coda_aiuto / 2, 1);
  }
  // Frees the places of the pages before `fino_a`, once every share is past
  // them.
  void libera(std::uint64_t fino_a) REQUIRES(mutex_);
  // Files `n` shares of page `pagina`, `quote` in that order, with the mutex
  // let go, and moves on each share filed before any failure; then frees
  // the places every share is past.
  void archivia(std::uint64_t pagina, const std::size_t* quote, std::size_t n) REQUIRES(mutex_);
  void ciclo_archiviazione() EXCLUDES(mutex_);
  void ciclo_aiuto_archivio(std::size_t quota) EXCLUDES(mutex_);
  void attendi_fine_e_unisci() EXCLUDES(mutex_);
  [[noreturn]] void rilancia() EXCLUDES(mutex_);

  const LimitiCoda limiti_;
  const Squadra squadra_;
  const Lavoro taglio_;
  const Lavoro archiviazione_;
  const Fine fine_;
  // Places freed at a time to the waiting producer: a quarter of the ring.
  // It waits no longer for them: the ring drains while it waits.
  const std::size_t soglia_;
  bool in_linea_ = false;
  bool chiusa_ = false;  // smaltisci or ferma called: the producer's own

  mutable Mutex mutex_;
  // Each place's page's bytes: the producer's while the place is, then read
  // by the filer that frees it.
  std::unique_ptr<std::atomic<std::size_t>[]> byte_posto_;
  std::vector<char> tagliato_ GUARDED_BY(mutex_);  // each place's page is cut; reset when it is freed
  // Written by the producer alone, which queues a page without the mutex.
  std::atomic<std::uint64_t> consegnate_{0};
  std::uint64_t prese_ GUARDED_BY(mutex_) = 0;     // taken by a cutter
  std::uint64_t tagliate_ GUARDED_BY(mutex_) = 0;  // cut, from the first on
  std::vector<std::uint64_t> archiviate_ GUARDED_BY(mutex_);  // each share's next page
  std::vector<std::uint64_t> in_mano_ GUARDED_BY(mutex_);     // each share's pages taken, up to
  std::vector<char> aiutata_ GUARDED_BY(mutex_);  // each share is its helper's
  // The least of archiviate_, and the bytes of the pages in the ring:
  // written with the mutex, read by the producer also without it.
  std::atomic<std::uint64_t> liberate_{0};
  std::atomic<std::size_t> byte_{0};
  std::uint64_t errore_pagina_ GUARDED_BY(mutex_) = kNessuna;
  std::exception_ptr errore_ GUARDED_BY(mutex_);
  bool segnalato_ GUARDED_BY(mutex_) = false;  // handed to fine_
  bool finito_ GUARDED_BY(mutex_) = false;     // no more pages will come
  bool fermo_ GUARDED_BY(mutex_) = false;
  std::uint64_t fermo_a_ GUARDED_BY(mutex_) = 0;  // with fermo_: where the filers stop
  bool produttore_attende_ GUARDED_BY(mutex_) = false;
  std::size_t byte_attesi_ GUARDED_BY(mutex_) = 0;
  bool conclusione_attende_ GUARDED_BY(mutex_) = false;
  // Cutter 0 asleep, or about to be: the producer, which queues without the
  // mutex, reads it after its page is counted, and cutter 0 counts itself
  // before its last look at the count of pages, so that one of the two
  // sees the other.
  std::atomic<std::size_t> tagliatori_in_attesa_{0};
  std::size_t aiutanti_in_attesa_ GUARDED_BY(mutex_) = 0;   // the helpers
  std::size_t archivisti_in_attesa_ GUARDED_BY(mutex_) = 0;           // filer 0
  std::size_t aiutanti_archivio_in_attesa_ GUARDED_BY(mutex_) = 0;  // the filers' helpers
  // errore_pagina_, for a look without the mutex.
  std::atomic<std::uint64_t> errore_visto_{kNessuna};
  // Steps that may let an idle cutter, or an idle filer, go on, counted
  // for the idle threads' watch (they read them without the mutex). Apart,
  // so that a watching thread is not called back by the other kind's steps.
  std::atomic<std::uint64_t> passi_tagliatori_{0};
  std::atomic<std::uint64_t> passi_archivisti_{0};

  Condizione per_tagliatori_;  // cutter 0's sleep
  Condizione per_aiutanti_;
  Condizione per_archivisti_;  // filer 0's sleep
  Condizione per_aiutanti_archivio_;
  Condizione per_produttore_;  // the producer's waits: a place, the end
  // Filer 0's shares of the page in hand: its own, read without the mutex.
  std::vector<std::size_t> quote_in_mano_;
  std::vector<ThreadPiattaforma> thread_;  // last: they start once everything above is ready
};
