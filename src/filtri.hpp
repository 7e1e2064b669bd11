// The word-list filters and the cutter that runs them as it cuts.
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
// Threads: a Tagliatore and the scratch set of confronta are one thread's at
// a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "codifica.hpp"
#include "insieme_parole.hpp"
#include "lista.hpp"

// Removes every entry equal to a word of `stop`, each kept entry's key moving
// along with it.
std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop, Chiavi& chiavi);

// The duplicate filter: keeps the first occurrence of every word. `visti` is
// scratch space, kept by the caller so that its table is reused from page to
// page; it is left empty.
std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti, Chiavi& chiavi);

// One cutter's own state: cuts a page text and drops its stop words and
// repeats in one pass over its tokens, a block at a time (TaglioABlocchi),
// each token looked up once in a set of the page's words so far sown with
// the stop words (InsiemeParole::semina), sown again only when the stop
// words given are another set or were changed. For one thread at a time;
// each cutting thread owns one.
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
  std::int64_t estrai(std::string_view html, const InsiemeParole& stop, Lista& vet, Chiavi& chiavi,
                      Codifica codifica = Codifica::windows_1252);

 private:
  InsiemeParole visti_;  // the stop words and the page's words so far; the stop words alone between pages
  std::uint64_t vuote_seminate_ = 0;  // the version of the stop words sown in visti_, 0 for none
};
