// Archiviatore: the index work of the page loop, on a thread of its own.
//
// The page loop's file work (the page list counted, the page read, the
// scratch file written and read back, the dictionary checked) stays where
// it is, in its order. What follows touches no file: the bytes read back
// made page text (which they already are) and cut into the word list, the
// stop words and the repeats removed, the words filed in the index. Handing
// each page to a thread that does it lets the next page's file work overlap
// it, and the kernel's zero-filling of the index's new memory with it.
//
// Pages are filed in the order they are handed over, each with the stop
// words the dictionary held when it was read, so the index is the one a
// single thread would build. The index must not be read before `concludi`
// returns.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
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

  // Hands over page `pagina`: the bytes `html` the tokenizer read back from
  // the scratch file, and the stop words to remove from its words.
  // Takes the text and gives back storage to reuse for the next one. Waits
  // while too much is queued; rethrows a failure of the thread.
  void archivia(std::int64_t pagina, std::string& html, std::shared_ptr<const ParoleVuote> vuote);

  // Waits until every page handed over is filed; rethrows a failure of the
  // thread.
  void concludi();

 private:
  struct Lotto {
    std::int64_t pagina = 0;
    std::string html;
    std::shared_ptr<const ParoleVuote> vuote;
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
  // The thread's own: the page text, its word list with the words' keys,
  // and the duplicate filter's scratch set.
  std::string testo_;
  Lista argv_;
  Chiavi chiavi_;
  InsiemeParole visti_;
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
