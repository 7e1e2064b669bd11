// Archiviatore: the index work of the page loop, on two threads of its own.
//
// The page loop's file work (the page list counted, the page read, the
// scratch file written and read back, the dictionary checked) stays where
// it is, in its order. What follows touches no file, and runs as a
// pipeline of two threads, each fed by a bounded queue (coda_pagine.hpp):
//   - the cutter makes the bytes read back page text (unless they already
//     are), cuts them into the word list and removes the stop words and the
//     repeats;
//   - the filer files the words that remain in the index.
// So the next pages' file work overlaps the cutting of the pages before,
// which overlaps the filing, and the kernel's zero-filling of the index's
// new memory, of the pages before those.
//
// Pages go through both queues in the order they are handed over, each with
// the stop words the dictionary held when it was read, and one thread files
// them all: the index is the one a single thread would build. The index
// must not be read before `concludi` returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "coda_pagine.hpp"
#include "insieme_parole.hpp"
#include "libre.hpp"
#include "spazio_allineato.hpp"

// What the bytes handed over are: bytes as read, made page text on the
// thread; or page text already, the scratch file read back just as it was
// written, which is cut as it is.
enum class Contenuto { byte_letti, testo_pagina };

class Archiviatore {
 public:
  // Each of the two queues: 16 pages, 32 MiB of pages (a single page may
  // exceed it). The filer's queue counts a page's word list with its bytes.
  static constexpr LimitiCoda kLimiti{16, std::size_t{32} << 20};

  explicit Archiviatore(Indice& indice, LimitiCoda limiti = kLimiti,
                        Esecuzione esecuzione = Esecuzione::thread_proprio);
  Archiviatore(const Archiviatore&) = delete;
  Archiviatore& operator=(const Archiviatore&) = delete;
  // Stops both threads; pages handed over and not filed yet are dropped,
  // and the index holds whole pages only.
  ~Archiviatore() = default;

  // Hands over page `pagina`: the bytes `html` the tokenizer read back from
  // the scratch file, what they are, and the stop words to remove from its
  // words.
  // Takes the bytes and gives back storage to reuse for the next page's
  // reading. Waits while too much is queued; rethrows a failure of either
  // thread, memory that ran out there as MemoriaEsaurita at the page that
  // was being cut or filed.
  void archivia(std::int64_t pagina, SpazioAllineato& html, Contenuto contenuto,
                std::shared_ptr<const ParoleVuote> vuote);

  // Waits until every page handed over is filed; rethrows a failure of
  // either thread, as archivia does.
  void concludi();

 private:
  // A page on its way: its storage goes round from the page loop to the
  // cutter, the filer and back, and is reused at every turn. Its words are
  // views into its own bytes, so a lot never moves: the queues pass it by
  // pointer.
  struct Lotto {
    std::int64_t pagina = 0;
    SpazioAllineato html;
    Contenuto contenuto = Contenuto::byte_letti;
    std::shared_ptr<const ParoleVuote> vuote;  // until the stop words are gone
    std::string testo;  // the page text, when the bytes were not
    Lista argv;         // the words to file, views into html or testo
    Chiavi chiavi;
  };
  using Posto = std::unique_ptr<Lotto>;

  // The cutter's work, then the filer's, on one lot.
  void taglia_lotto(Lotto& lotto);
  void archivia_lotto(Lotto& lotto);
  // What a lot weighs against a queue's byte bound.
  static std::size_t peso(const Lotto& lotto);

  Indice& indice_;
  // The cutter's own: the set of a page's words seen so far.
  Tagliatore tagliatore_;
  // The filer's queue, fed by the cutter; the cutter's, fed by the page
  // loop, goes first, so that it stops before what it feeds.
  // Both hand over lots and get back filed ones, or none at first.
  CodaPagine<Posto> archivio_;
  Posto consegna_;  // the page loop's: the page handed over, then one back
  CodaPagine<Posto> taglio_;  // last: its thread stops before the rest goes
};
