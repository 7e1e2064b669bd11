// The node store: the nodes of the index and one copy of every distinct
// word filed, in bump storage over memory regions from the platform layer
// (memoria.hpp).
//
// Ownership: a storage (Archivio) owns its nodes and the bytes of their
// words, in regions it gives back when it is destroyed; nodes never move, so
// a node pointer holds until then. It keeps one copy of every distinct word
// filed through it, and every node of that word points to it. Taking storage
// may throw std::bad_alloc when no region can be had.
//
// Threads: nothing is locked; a storage is filled by one thread at a time,
// and storages apart may be filled at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// One filed word. `parola` points to the word's bytes in the index's word
// store, ended by a blank: a blank is white space, so no word holds one, and
// words may hold NUL bytes.
struct elemento {
  std::int64_t inf;    // page number, from 1
  const char* parola;  // the word, blank-terminated
  elemento* pun;       // next node of the chain, null at its end
};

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
  // Brings the first cell of `chiave` towards the cache, for a lookup soon:
  // the table outgrows the cache, and a lookup would otherwise wait on it.
  void anticipa(std::uint64_t chiave) const {
#if defined(__GNUC__)
    if (!celle_.empty()) __builtin_prefetch(&celle_[primo(chiave)]);
#else
    (void)chiave;
#endif
  }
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
  // Readies the lookup of parola_tenuta for a word of key `chiave`.
  void anticipa_parola(std::uint64_t chiave) const { tenute_.anticipa(chiave); }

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
