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
  // The queue between the page loop and the thread: 16 pages, 32 MiB of
  // page text (a single page may exceed it).
  static constexpr LimitiCoda kLimiti{16, std::size_t{32} << 20};

  explicit Archiviatore(Indice& indice, LimitiCoda limiti = kLimiti,
                        Esecuzione esecuzione = Esecuzione::thread_proprio);
  Archiviatore(const Archiviatore&) = delete;
  Archiviatore& operator=(const Archiviatore&) = delete;
  // Stops the thread; pages handed over and not filed yet are dropped.
  ~Archiviatore() = default;

  // Hands over page `pagina`: the bytes `html` the tokenizer read back from
  // the scratch file, what they are, and the stop words to remove from its
  // words.
  // Takes the bytes and gives back storage to reuse for the next page's
  // reading. Waits while too much is queued; rethrows a failure of the
  // thread, memory that ran out there as MemoriaEsaurita at the page that
  // was being filed.
  void archivia(std::int64_t pagina, SpazioAllineato& html, Contenuto contenuto,
                std::shared_ptr<const ParoleVuote> vuote);

  // Waits until every page handed over is filed; rethrows a failure of the
  // thread, as archivia does.
  void concludi();

 private:
  struct Lotto {
    std::int64_t pagina = 0;
    SpazioAllineato html;
    Contenuto contenuto = Contenuto::byte_letti;
    std::shared_ptr<const ParoleVuote> vuote;
  };

  void archivia_lotto(Lotto& lotto);
  // The page text of the lot: its bytes, or their page text in testo_.
  std::string_view testo_di(const Lotto& lotto);

  Indice& indice_;
  // The thread's own: the page text, its word list with the words' keys,
  // and the duplicate filter's scratch set.
  std::string testo_;
  Lista argv_;
  Chiavi chiavi_;
  InsiemeParole visti_;
  // The page loop's own: the page being handed over, then the filed page
  // whose storage comes back.
  Lotto consegna_;
  CodaPagine<Lotto> coda_;  // last: its thread stops before the rest goes
};
