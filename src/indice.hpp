// The index and the query: the 53 chains of filed words, the hash that picks
// a word's chain, the filing into the chains, and the chain search.
//
// Index. 53 chains of `elemento` nodes (archivio.hpp), bucket = sum of the
// low seven bits of the word's bytes modulo 53. A new node always heads its
// chain, so along a chain the nodes of one word stand in strictly descending
// page number. A chain's nodes are all in one storage, and link by their
// numbers in it.
//
// Ownership: an Indice owns its storages (Archivio), and so its nodes and the
// bytes of their words. Filing may throw std::bad_alloc when no region can be
// had, when a storage's node numbers run out, and for a page numbered past
// what a node holds (2^31 - 1): the index has no room for it.
//
// Threads: nothing is locked. A storage and a set of chain heads are filled
// by one thread at a time; storages and heads apart may be filled at once,
// as long as each chain is filed through one of them only. The index is
// read only once the filing is over.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archivio.hpp"
#include "lista.hpp"

// The word numbered `numero` in `archivio`.
std::string_view parola_numero(const Archivio& archivio, std::uint32_t numero);
// The word of `nodo`, a node of `archivio`.
std::string_view parola_di(const Archivio& archivio, const elemento& nodo);

// The bucket of a word: the sum of the low seven bits of its bytes, modulo 53.
int sum_of_ascii(std::string_view buff);
// The same, from the word's key (chiave_parola) when the word is short.
int secchio(std::string_view parola, std::uint64_t chiave);

// The 53 chain heads, as node numbers in their chains' storages; 0 for an
// empty chain.
using Teste = std::array<std::uint32_t, kSecchi>;

// One chain: its storage and its head, walked in chain order.
struct Catena {
  const Archivio* archivio = nullptr;
  std::uint32_t testa = 0;

  class iterator {
   public:
    iterator(const Archivio* archivio, std::uint32_t numero) : archivio_(archivio), numero_(numero) {}
    const elemento& operator*() const { return archivio_->nodo(numero_); }
    iterator& operator++() {
      numero_ = archivio_->nodo(numero_).pun;
      return *this;
    }
    bool operator==(const iterator& altro) const { return numero_ == altro.numero_; }

   private:
    const Archivio* archivio_;
    std::uint32_t numero_;
  };
  iterator begin() const { return {archivio, testa}; }
  iterator end() const { return {archivio, 0}; }
};

// The bucket table and the storages behind it: `archivio` for a build on
// one thread, and for the first of several filers; `archivio_numero(i)`
// for filer i, made at its first call. `archivi[b]` is the number of the
// storage that holds chain b.
struct Indice {
  Teste lista{};
  std::array<std::uint8_t, kSecchi> archivi{};
  Archivio archivio;
  std::vector<std::unique_ptr<Archivio>> altri_archivi;

  Archivio& archivio_numero(std::size_t i);
  const Archivio& archivio_numero(std::size_t i) const;
  Catena catena(std::size_t b) const { return {&archivio_numero(archivi[b]), lista[b]}; }
};

// The page number a node holds for page `pagina`; std::bad_alloc past
// 2^31 - 1.
std::int32_t pagina_del_nodo(std::int64_t pagina);

// A new node holding page `a` and the storage's copy of `arg`, heading the
// chain whose head is node `p` of `archivio`, among the nodes of `arg`'s
// chain (secchio); its number.
std::uint32_t aggiungiContatto(Archivio& archivio, std::uint32_t p, std::int64_t a, std::string_view arg);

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

// The report's two lines, appended to `uscita`: a result line, "Nella pagina
// <name> abbiamo <word>\n", and the not-found line, "La parola \"<q>\" non
// compare in nessuna pagina" with no line break.
void riga_risultato(std::string_view nome, std::string_view parola, std::string& uscita);
void riga_assente(std::string_view q, std::string& uscita);

// Appends "Nella pagina <name> abbiamo <word>\n" to `uscita` for every node of the
// chain `p` whose word equals `q`, in chain order; when none does, writes
// "La parola \"<q>\" non compare in nessuna pagina" with no line break.
// The word is looked up once in the chain's storage, and the nodes compared
// by its number.
void ricercaContatto(const Catena& p, std::string_view q, const NomePagina& nome, std::string& uscita);
