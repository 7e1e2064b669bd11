// Archiviatore: the second half of the page loop on a thread of its own.
//
// The page loop's first half is file work: the page list counted, the page
// read, the scratch file written and read back, cut, the dictionary checked
// and its stop words removed. The second half touches no file: the
// duplicate filter and the filing of the words in the index. Handing each
// page's word list to a thread that does the second half lets the next
// page's file work overlap it, and the kernel's zero-filling of the index's
// new memory with it; every file is still read and written in the same
// order, by the page loop alone.
//
// Pages are filed in the order they are handed over, so the index is the
// one a single thread would build. The index must not be read before
// `concludi` returns.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "insieme_parole.hpp"
#include "libre.hpp"

class Archiviatore {
 public:
  explicit Archiviatore(Indice& indice);
  Archiviatore(const Archiviatore&) = delete;
  Archiviatore& operator=(const Archiviatore&) = delete;
  // Stops the thread; pages handed over and not filed yet are dropped.
  ~Archiviatore();

  // Hands over page `pagina`: its word list `argv` after the stop-word
  // filter, with `token` words, their keys `chiavi`, and the page text
  // `html` the words point into. Takes all three, and gives back storage to
  // reuse for the next page. Waits while too much is queued; rethrows a
  // failure of the thread.
  void archivia(std::int64_t pagina, Lista& argv, Chiavi& chiavi, std::int64_t token, std::string& html);
  void archivia(std::int64_t pagina, Lista& argv, std::int64_t token, std::string& html);

  // Waits until every page handed over is filed; rethrows a failure of the
  // thread.
  void concludi();

 private:
  struct Lotto {
    std::int64_t pagina = 0;
    std::int64_t token = 0;
    Lista argv;
    Chiavi chiavi;
    std::string html;
    std::size_t byte = 0;  // of html when it was queued
  };

  // Pages queued at most, and their bytes (a single page may exceed them).
  // Each side wakes the other only once the queue is half full or half
  // empty, so the threads sleep and wake once every few pages, not at every
  // page.
  static constexpr std::size_t kPosti = 16;
  static constexpr std::size_t kByteMassimi = std::size_t{32} << 20;

  void lavora();
  void archivia_lotto(Lotto& lotto);
  bool posto_libero(std::size_t byte) const;
  bool lavoro_pronto() const;
  bool coda_sotto_meta() const;
  void rilancia_errore();

  Indice& indice_;
  InsiemeParole visti_;  // the duplicate filter's scratch set, the thread's own
  std::array<Lotto, kPosti> lotti_;
  std::size_t primo_ = 0;  // the oldest page queued
  std::size_t pieni_ = 0;  // pages queued
  std::size_t byte_ = 0;   // their page-text bytes
  bool finito_ = false;    // no more pages will come
  bool fermo_ = false;     // stop at once
  bool lavoratore_attende_ = false;
  bool chi_consegna_attende_ = false;
  std::exception_ptr errore_;
  std::mutex mutex_;
  std::condition_variable lavoro_;
  std::condition_variable posto_;
  std::thread thread_;  // last: it starts once everything above is ready
};
