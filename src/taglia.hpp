// The tokenizer: a page text cut into the word list (lista.hpp), with each
// word's key.
//
// State: none hidden. A text is cut block by block (TaglioABlocchi), with
// the token edges of one block at a time in a fixed array on the caller's
// stack, so cutting needs no scratch that grows with the text, and any
// thread may cut its own texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codifica.hpp"
#include "istruzioni.hpp"
#include "lista.hpp"

// The cut of one text, a block of its bytes at a time, for a caller that
// consumes the tokens as they come (the cutter of filtri.hpp drops stop
// words and repeats block by block). The tokens are taglia_token's, in
// order: the first runs up to the first blank, every later one is cut at
// the delimiter set of `codifica`, and a token may span blocks. `html` must
// outlive this object and the views it hands out. One thread at a time.
class TaglioABlocchi {
 public:
  // The bytes one call cuts, after the first token: their token edges fit
  // a fixed array of this many entries plus two.
  static constexpr std::size_t kBlocco = 4096;

  // `istruzioni` sets how the edges are found, with the same tokens either
  // way.
  explicit TaglioABlocchi(std::string_view html, Codifica codifica = Codifica::windows_1252,
                          Istruzioni istruzioni = istruzioni_cpu());

  // Whether every token has been handed out.
  bool finito() const { return finito_; }

  // Writes the next tokens into `vet` and their keys into `chiavi`, from
  // slot `da` on, and returns the slot after the last one written. Both
  // lists are grown to at least that size, never shrunk; slots before `da`
  // are left alone. At most kBlocco / 2 + 2 tokens a call.
  std::size_t prossimo(Lista& vet, Chiavi& chiavi, std::size_t da);

 private:
  const char* testo_;      // the text's start, for the keys' loads
  const char* resto_;      // the bytes after the first token
  std::size_t fine_;       // their count
  std::size_t posizione_ = 0;  // the next of them to cut
  std::string_view primo_;     // the first token, until it is handed out
  std::size_t aperto_ = 0;     // where a token open at the last block's end starts
  unsigned dentro_ = 0;        // 1 while a token is open there
  bool finito_ = false;
  Codifica codifica_;
  Istruzioni istruzioni_;
};

// Cuts a page text into tokens: the first token runs up to the first blank,
// every later one is cut at the whole delimiter set of `codifica`
// (codifica.hpp for UTF-8). Fills `vet` with views into `html` and a null
// view after the last, `chiavi` with their keys, and returns the count. Both
// lists are resized, so their storage is reused.
std::int64_t taglia_token(std::string_view html, Lista& vet, Chiavi& chiavi,
                          Codifica codifica = Codifica::windows_1252, Istruzioni istruzioni = istruzioni_cpu());
