// CodaPagine: a bounded queue from one producer thread to one consumer
// thread of its own, for pages handed over by the page loop and processed in
// the order they came.
//
// Admission. A page of `byte` bytes is admitted when the queue is empty, or
// when a place is free and the queued bytes plus `byte` stay within the byte
// bound. So a page larger than the whole bound passes, alone, into an empty
// queue, and the queue never holds more than its places, nor more than its
// bytes unless a single page is alone in it. The producer waits while its
// page is not admitted; the one rule `ammessa` decides both whether it waits
// and when its wait ends.
//
// Places. The places form a ring: `primo_` is the oldest queued, `pieni_`
// are queued from it on. The consumer owns the oldest place while it
// processes it, with the mutex released: that place stays queued until it
// is done, and `byte_` sums the bytes handed over with every queued page,
// the one in process included. The producer owns the place right after the
// queued ones from the moment it is admitted to the moment it is queued, and
// fills it then, also with the mutex released; it never touches a queued
// place. The queue's own counters change only under the mutex.
//
// Wake-ups. Each side sleeps on a condition of its own and is woken only
// when its wait can end:
//   - the consumer sleeps when the queue is empty and is woken once half the
//     places or half the bytes are queued, or the producer waits, or the end
//     or a stop is asked for; so it wakes once every few pages and then
//     processes until the queue is empty;
//   - the producer, waiting with a page, is woken by the consumer as soon as
//     taking a page off makes the waiting page admitted (`ammessa` of its
//     bytes), or when a failure ends the consumer: the same test as the
//     wait's own, so no wake-up is lost and no wait spins. A producer that
//     outruns the consumer thus hands over one page per page taken off.
// While the producer waits the queue is not empty, so the consumer never
// sleeps then.
//
// Failures. An exception from the processing ends the consumer; the
// producer gets it back at its next hand-over (also while it waits) or at
// `concludi`. Pages queued after it are not processed.
//
// Without a thread (`Esecuzione::in_linea`, or when the system gives none)
// each page is processed on the producer's thread as it is handed over, and
// its failure comes out of that hand-over.
//
// Every call but `stato` is the producer's, from one thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct LimitiCoda {
  std::size_t posti = 1;  // pages queued at most, at least 1
  std::size_t byte = 0;   // their bytes at most, a lone page apart
};

enum class Esecuzione { thread_proprio, in_linea };

// A snapshot of the queue, for diagnostics and tests.
struct StatoCoda {
  std::size_t pieni = 0;  // pages queued, the one in process included
  std::size_t byte = 0;   // their bytes
  bool produttore_attende = false;
  bool fermata = false;  // a stop was asked for
};

// The ring of places and the hand-over between the two threads, whatever
// the places hold: the consumer's work is given the index of its place.
class CodaPosti {
 public:
  using Lavoro = std::function<void(std::size_t posto)>;

  // Starts the consumer's thread, which calls `lavoro`: everything it uses
  // must be ready.
  CodaPosti(LimitiCoda limiti, Lavoro lavoro, Esecuzione esecuzione);
  CodaPosti(const CodaPosti&) = delete;
  CodaPosti& operator=(const CodaPosti&) = delete;
  // Stops the consumer (`ferma`).
  ~CodaPosti();

  // Waits until a page of `byte` bytes is admitted and returns the place it
  // is to be written to; rethrows a failure of the consumer.
  std::size_t attendi_posto(std::size_t byte);
  // Queues the place returned by `attendi_posto`, now filled; without a
  // thread, processes it here.
  void accoda(std::size_t posto, std::size_t byte);
  // Waits until every queued page is processed; rethrows a failure of the
  // consumer. Nothing may be handed over after it.
  void concludi();
  // Stops the consumer once the page in process, if any, is done; queued
  // pages are dropped. Nothing may be handed over after it.
  void ferma();

  StatoCoda stato() const;

 private:
  bool ammessa(std::size_t byte) const;
  bool lavoro_pronto() const;
  void lavora();

  const LimitiCoda limiti_;
  const Lavoro lavoro_;
  bool in_linea_ = false;
  bool chiusa_ = false;  // concludi or ferma called: the producer's own

  // Guarded by the mutex.
  std::vector<std::size_t> byte_posto_;  // each queued place's bytes
  std::size_t primo_ = 0;   // the oldest place queued
  std::size_t pieni_ = 0;   // places queued, the one in process included
  std::size_t byte_ = 0;    // the sum of byte_posto_ over the queued places
  std::size_t byte_attesi_ = 0;  // the waiting producer's page
  bool produttore_attende_ = false;
  bool consumatore_attende_ = false;
  bool finito_ = false;  // no more pages will come: process the rest
  bool fermo_ = false;   // stop at once
  std::exception_ptr errore_;  // the consumer's failure; set, it has ended

  mutable std::mutex mutex_;
  std::condition_variable lavoro_disponibile_;  // the consumer waits on it
  std::condition_variable posto_disponibile_;   // the producer waits on it
  std::thread thread_;  // last: it starts once everything above is ready
};

// The queue over places holding `Voce`s (default-constructible and
// swappable). A hand-over swaps the producer's item with its place's: the
// producer gets back the item that place held, processed, to reuse its
// storage.
template <typename Voce>
class CodaPagine {
 public:
  // The consumer's work on one item, on the consumer's thread; it may leave
  // the item in any state, which the producer gets back later.
  using Lavoro = std::function<void(Voce&)>;

  CodaPagine(LimitiCoda limiti, Lavoro lavoro, Esecuzione esecuzione = Esecuzione::thread_proprio)
      : voci_(limiti.posti),
        lavoro_(std::move(lavoro)),
        posti_(limiti, [this](std::size_t posto) { lavoro_(voci_[posto]); }, esecuzione) {}

  // Hands over `voce`, of `byte` bytes against the bound; waits while it is
  // not admitted and rethrows a failure of the consumer.
  void consegna(Voce& voce, std::size_t byte) {
    const std::size_t posto = posti_.attendi_posto(byte);
    using std::swap;
    swap(voci_[posto], voce);
    posti_.accoda(posto, byte);
  }

  void concludi() { posti_.concludi(); }
  void ferma() { posti_.ferma(); }
  StatoCoda stato() const { return posti_.stato(); }

 private:
  std::vector<Voce> voci_;
  Lavoro lavoro_;
  CodaPosti posti_;  // last: its thread stops before the items go
};
