// The index and the query: the 53 chains of filed words, the storage behind
// them, the hash that picks a word's chain, the chain search, and the read of
// the query word.
//
// Index. 53 chains of `elemento` nodes, bucket = sum of the low seven bits of
// the word's bytes modulo 53. A new node always heads its chain, so along a
// chain the nodes of one word stand in strictly descending page number.
//
// Ownership: an Indice owns its nodes and the bytes of their words, in
// regions from the platform layer (memoria.hpp) that it gives back when it
// is destroyed; nodes never move, so a node pointer holds until then. Each
// storage (Archivio) keeps one copy of every distinct word filed through
// it, and every node of that word points to it.
// Filing may throw std::bad_alloc when no region can be had.
//
// Threads: nothing is locked. A storage and a set of chain heads are filled
// by one thread at a time; storages and heads apart may be filled at once,
// as long as each chain is filed through one of them only. The index is
// read only once the filing is over.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "insieme_parole.hpp"
#include "taglia.hpp"

inline constexpr int kSecchi = 53;

// One filed word. `parola` points to the word's bytes in the index's word
// store, ended by a blank: a blank is white space, so no word holds one, and
// words may hold NUL bytes.
struct elemento {
  std::int64_t inf;    // page number, from 1
  const char* parola;  // the word, blank-terminated
  elemento* pun;       // next node of the chain, null at its end
};

std::string_view parola_di(const elemento& nodo);

// The bucket of a word: the sum of the low seven bits of its bytes, modulo 53.
int sum_of_ascii(std::string_view buff);
// The same, from the word's key (InsiemeParole::chiave) when the word is short.
int secchio(std::string_view parola, std::uint64_t chiave);

// Bump storage over memory regions from the platform layer: each region is
// twice the last, up to a cap, so a small index stays small and a large one
// takes few regions. Nothing moves; everything is given back at the end.
class Arena {
 public:
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // `margine` writable bytes are kept after anything handed out.
  explicit Arena(std::size_t margine = 0) : margine_(margine) {}

  // `byte` bytes aligned to `allineamento` (a power of two).
  char* prendi(std::size_t byte, std::size_t allineamento);

 private:
  struct Regione {
    char* inizio = nullptr;
    std::size_t byte = 0;
  };
  // Maps a region, kept to be given back at the end.
  Regione mappa(std::size_t byte);
  // Goes on in a new region with room for `byte` bytes.
  void nuova_regione(std::size_t byte);

  std::vector<Regione> regioni_;
  char* libero_ = nullptr;
  std::size_t rimasti_ = 0;
  std::size_t prossima_ = 0;  // size of the next region
  std::size_t margine_;
};

// The words a storage holds, each copied once: open addressing over keys
// (InsiemeParole::chiave), kept at most half full; a long word's bytes are
// compared with its copy.
class ParoleTenute {
 public:
  ParoleTenute() = default;
  ParoleTenute(const ParoleTenute&) = delete;
  ParoleTenute& operator=(const ParoleTenute&) = delete;

  // The copy of `parola`, null when it has none yet.
  const char* trova(std::string_view parola, std::uint64_t chiave) const;
  // Records `copia` as the copy of a word not held yet.
  void aggiungi(std::uint64_t chiave, const char* copia);
  std::size_t size() const { return usate_; }

 private:
  struct Cella {
    std::uint64_t chiave = 0;  // 0: free
    const char* copia = nullptr;
  };

  std::size_t primo(std::uint64_t chiave) const {
    return static_cast<std::size_t>((chiave * 0x9e3779b97f4a7c15ULL) >> spostamento_);
  }
  void ingrandisci();

  std::vector<Cella> celle_;
  std::size_t usate_ = 0;
  int spostamento_ = 64;
};

// Storage for the nodes and the bytes of the filed words; nodes never move.
class Archivio {
 public:
  elemento* nuovo_nodo();
  const char* copia_parola(std::string_view parola);  // appends a blank
  // The same for a word of `n` <= 7 bytes, from its key.
  const char* copia_parola_corta(std::uint64_t chiave, std::size_t n);
  // The one copy of `parola`, whose key is `chiave`, made at its first call.
  const char* parola_tenuta(std::string_view parola, std::uint64_t chiave);

  std::int64_t nodi() const { return nodi_; }
  // The bytes of the words copied, each distinct word once.
  std::uint64_t byte_parole() const { return byte_parole_; }
  std::size_t parole() const { return tenute_.size(); }

 private:
  Arena nodi_memoria_;
  Arena testo_{8};  // a short word is copied with one 8-byte store
  ParoleTenute tenute_;
  std::int64_t nodi_ = 0;
  std::uint64_t byte_parole_ = 0;
};

// The 53 chain heads.
using Teste = std::array<elemento*, kSecchi>;

// The bucket table and the storages behind it: `archivio` for a build on
// one thread, and for the first of several filers; `archivio_numero(i)`
// for filer i, made at its first call.
struct Indice {
  Teste lista{};
  Archivio archivio;
  std::vector<std::unique_ptr<Archivio>> altri_archivi;

  Archivio& archivio_numero(std::size_t i);
};

// A new node holding page `a` and the storage's copy of `arg`, heading the
// chain `p`.
elemento* aggiungiContatto(Archivio& archivio, elemento* p, std::int64_t a, std::string_view arg);

// Files every word of `argv` up to its null view under page `pagina`;
// `chiavi` holds their keys, one for every word up to the null view.
void archivia_pagina(Indice& indice, const Lista& argv, const Chiavi& chiavi, std::int64_t pagina);

// Files under page `pagina`, in this order, the words of `argv` at the `n`
// positions `posti`, each in the chain `secchi` gives for its position,
// through `archivio` into the heads `lista`.
void archivia_posti(Teste& lista, Archivio& archivio, const Lista& argv, const Chiavi& chiavi,
                    const std::uint8_t* secchi, const std::uint32_t* posti, std::size_t n, std::int64_t pagina);

// Gives the file name of a page number at report time.
using NomePagina = std::function<std::string_view(std::int64_t)>;

// Appends "Nella pagina <name> abbiamo <word>\n" to `uscita` for every node of the
// chain `p` whose word equals `q`, in chain order; when none does, writes
// "La parola \"<q>\" non compare in nessuna pagina" with no line break.
void ricercaContatto(const elemento* p, std::string_view q, const NomePagina& nome, std::string& uscita);

// Reads one word from `in` by the word rule and leaves the byte after it
// unread; nothing when the input ends, or fails, before a word.
std::optional<std::string> leggi_parola(std::FILE* in);
