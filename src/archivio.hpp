// The node store: the nodes of the index and one copy of every distinct
// word filed, in bump storage over memory regions from the platform layer
// (memoria.hpp).
//
// Layout: a chain's nodes stand together, in blocks of their own that fill
// from their end towards their start, so that walking a chain from its head
// reads memory forwards, a block at a time, instead of one cache line a
// node (bench/README.md).
//
// Ownership: a storage (Archivio) owns its nodes and the bytes of their
// words, in regions it gives back when it is destroyed. A node is named by
// its number in its storage, a word by its number among the storage's
// words: 32-bit numbers, so that a node takes 12 bytes, not 24. It keeps one
// copy of every distinct word filed through it, and every node of that word
// holds its number. Taking storage may throw std::bad_alloc when no region
// can be had, and when the storage's numbers run out.
//
// Threads: nothing is locked; a storage is filled by one thread at a time,
// and storages apart may be filled at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tabella_chiavi.hpp"

// The index's chains: a word's chain is picked among 53 (indice.hpp).
inline constexpr int kSecchi = 53;

// One filed word, in the storage that holds its chain. The word's copy
// (Archivio::copia) ends with a blank: a blank is white space, so no word
// holds one, and words may hold NUL bytes.
struct elemento {
  std::int32_t inf;      // page number, from 1
  std::uint32_t parola;  // the word's number in the storage
  std::uint32_t pun;     // next node of the chain, by number; 0 at its end
};
static_assert(sizeof(elemento) == 12);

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

// The words a storage holds, each copied once and numbered from 0 in the
// order they came: open addressing over keys (chiave_parola) in a
// TabellaChiavi (tabella_chiavi.hpp, whose invariants hold here), kept at
// most half full; a long word's bytes are compared with its copy.
class ParoleTenute {
 public:
  static constexpr std::uint32_t kNessuna = UINT32_MAX;

  ParoleTenute() = default;
  ParoleTenute(const ParoleTenute&) = delete;
  ParoleTenute& operator=(const ParoleTenute&) = delete;

  // The number of `parola`, which holds no blank; kNessuna when it is not
  // held.
  std::uint32_t trova(std::string_view parola, std::uint64_t chiave) const;
  // Brings the first cell of `chiave` towards the cache, for a lookup soon:
  // the table outgrows the cache, and a lookup would otherwise wait on it.
  void anticipa(std::uint64_t chiave) const {
#if defined(__GNUC__)
    if (!tabella_.empty()) __builtin_prefetch(tabella_.data() + tabella_.primo(chiave));
#else
    (void)chiave;
#endif
  }
  // Records `copia` as the copy of a word not held yet; its number.
  std::uint32_t aggiungi(std::uint64_t chiave, const char* copia);
  // The copy of word `numero`, blank-terminated.
  const char* copia(std::uint32_t numero) const { return copie_[numero]; }
  std::size_t size() const { return copie_.size(); }

 private:
  struct Cella {
    std::uint64_t chiave = 0;  // 0: free
    std::uint32_t numero = 0;
  };

  TabellaChiavi<Cella> tabella_;
  std::vector<const char*> copie_;  // by number
};

// Storage for the nodes and the bytes of the filed words. The nodes stand
// in segments of equal size, so that a node's number finds it with a shift
// and a mask; node 0 is never handed out, so 0 ends a chain.
class Archivio {
 public:
  static constexpr int kBitSegmento = 18;  // 3 MiB of nodes a segment
  static constexpr std::uint32_t kNodiMassimi = UINT32_MAX;

  // At most `nodi_massimi` nodes (a bound below kNodiMassimi is for tests).
  explicit Archivio(std::uint32_t nodi_massimi = kNodiMassimi) : nodi_massimi_(nodi_massimi) {}
  Archivio(const Archivio&) = delete;
  Archivio& operator=(const Archivio&) = delete;
  ~Archivio();

  // The number of a new node of chain `catena` (below kSecchi), zero-filled;
  // std::bad_alloc past the bound.
  std::uint32_t nuovo_nodo(std::size_t catena);
  elemento& nodo(std::uint32_t numero) { return segmenti_[numero >> kBitSegmento][numero & kMaschera]; }
  const elemento& nodo(std::uint32_t numero) const {
    return segmenti_[numero >> kBitSegmento][numero & kMaschera];
  }

  const char* copia_parola(std::string_view parola);  // appends a blank
  // The same for a word of `n` <= 7 bytes, from its key.
  const char* copia_parola_corta(std::uint64_t chiave, std::size_t n);
  // The number of `parola`, whose key is `chiave`; its one copy is made at
  // its first call.
  std::uint32_t parola_tenuta(std::string_view parola, std::uint64_t chiave);
  // The number of `parola`, ParoleTenute::kNessuna when it was never filed.
  std::uint32_t numero_parola(std::string_view parola, std::uint64_t chiave) const;
  // The copy of word `numero`, blank-terminated.
  const char* copia(std::uint32_t numero) const { return tenute_.copia(numero); }
  // Readies the lookup of parola_tenuta for a word of key `chiave`.
  void anticipa_parola(std::uint64_t chiave) const { tenute_.anticipa(chiave); }

  std::int64_t nodi() const { return nodi_; }
  // The bytes of the words copied, each distinct word once.
  std::uint64_t byte_parole() const { return byte_parole_; }
  std::size_t parole() const { return tenute_.size(); }

 private:
  static constexpr std::uint32_t kMaschera = (std::uint32_t{1} << kBitSegmento) - 1;
  static constexpr std::size_t kByteSegmento = sizeof(elemento) << kBitSegmento;
  // A chain's block: 3 KiB of nodes, a whole number of them to a segment.
  static constexpr std::uint64_t kNodiBlocco = 256;
  static_assert(((std::uint64_t{1} << kBitSegmento) % kNodiBlocco) == 0);
  // The numbers of a block, handed out from `libero` - 1 down to `inizio`.
  struct Blocco {
    std::uint64_t inizio = 0;
    std::uint64_t libero = 0;
  };
  void aggiungi_segmento();
  void nuovo_blocco(Blocco& blocco);

  std::vector<elemento*> segmenti_;
  std::array<Blocco, kSecchi> blocchi_{};
  // The first number of the next block; the first block, which holds node
  // 0, is left unused.
  std::uint64_t prossimo_blocco_ = kNodiBlocco;
  Arena testo_{8};  // a short word is copied with one 8-byte store
  ParoleTenute tenute_;
  std::uint32_t nodi_massimi_;
  std::int64_t nodi_ = 0;
  std::uint64_t byte_parole_ = 0;
};
