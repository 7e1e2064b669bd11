// The word-list filters, the stop-word dictionary they read, and its words.
//
// Both filters work in place on a word list and its keys (lista.hpp). The
// caller guarantees 0 <= num and that both the list and the keys hold at
// least `num` slots (asserted); the first `num` words and keys are the ones
// filtered. A filter moves views and keys, never a word's bytes, keeps the
// order of what remains, writes a null view into every slot it frees below
// `num` and nothing at or past it, and returns the new count.
//
// Tagliatore does the tokenizer's work and both filters' in one pass over a
// page's tokens, with the same result.
//
// Threads: a ParoleVuote never changes once read, so any threads may share
// it; a Dizionario, a Tagliatore and the scratch set of confronta are one
// thread's at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "arresto.hpp"
#include "codifica.hpp"
#include "insieme_parole.hpp"
#include "lettura_cache.hpp"
#include "lista.hpp"

// Removes every entry equal to a word of `stop`, each kept entry's key moving
// along with it.
std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop, Chiavi& chiavi);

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

// The duplicate filter: keeps the first occurrence of every word. `visti` is
// scratch space, kept by the caller so that its table is reused from page to
// page; it is left empty.
std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti, Chiavi& chiavi);

// One cutter's own state: cuts a page text and drops its stop words and
// repeats in one pass over its tokens, a block at a time (TaglioABlocchi),
// each token checked against the stop words and the page's words so far as
// it comes. For one thread at a time; each cutting thread owns one.
class Tagliatore {
 public:
  Tagliatore() = default;
  Tagliatore(const Tagliatore&) = delete;
  Tagliatore& operator=(const Tagliatore&) = delete;

  // Fills `vet` and `chiavi` with what taglia_token (in `codifica`), then
  // filtra_parole_vuote over `stop`, then confronta leave in their first
  // slots: the same views into `html`, in the same order, with the same
  // keys, and a null view after the last; returns the count. `vet` ends
  // with count + 1 slots and `chiavi` with count; their storage is reused.
  // The lists and the set of words seen grow with the words kept plus one
  // block's tokens, never with all the page's tokens. Memory that runs out
  // is a std::bad_alloc, and the object stays usable.
  std::int64_t taglia(std::string_view html, const InsiemeParole& stop, Lista& vet, Chiavi& chiavi,
                      Codifica codifica = Codifica::windows_1252);

 private:
  InsiemeParole visti_;  // the page's words so far; empty between pages
};
