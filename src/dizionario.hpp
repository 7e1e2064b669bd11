// The stop-word dictionary: one reading of it, the set of its words, and
// the file read again only when it may have changed.
//
// Threads: a ParoleVuote never changes once read, so any threads may share
// it; a Dizionario is one thread's at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "arresto.hpp"
#include "insieme_parole.hpp"
#include "lettura_cache.hpp"

// The set of the words of a dictionary's text, as views into it; a byte
// order mark at its start is no part of the first word.
InsiemeParole insieme_parole_vuote(std::string_view testo);

// One reading of the stop-word dictionary: its bytes and the set of its
// words, views into them. Never changed once read, so the page loop and the
// index's cutting threads may share it.
struct ParoleVuote {
  explicit ParoleVuote(std::string byte) : testo(std::move(byte)), parole(insieme_parole_vuote(testo)) {}
  ParoleVuote(const ParoleVuote&) = delete;  // the views would point into the original
  ParoleVuote& operator=(const ParoleVuote&) = delete;

  const std::string testo;
  const InsiemeParole parole;
};

// The stop-word dictionary, read again only when the file may have changed
// since the last reading (LetturaCache).
class Dizionario {
 public:
  explicit Dizionario(std::string file_name = kDizionario);

  // The current stop words: the same reading for as long as the file is
  // unchanged. Throws "Non trovo il file dizionario.txt.\n" with a
  // one-character read when the file cannot be opened or read. A reading
  // handed out is never changed: it lives as long as someone holds it.
  std::shared_ptr<const ParoleVuote> attuali();
  // Valid until the next reading.
  const InsiemeParole& parole() { return attuali()->parole; }

 private:
  LetturaCache<std::shared_ptr<const ParoleVuote>> letture_;
};
