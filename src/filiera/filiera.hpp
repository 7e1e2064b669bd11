// Filiera: the index work of the page loop, on threads of its own. The one
// place where the program starts threads; the index (indice.hpp) and the
// page loop (indicizzazione.hpp) know none.
//
// Threads, each started here and joined here:
//   - the page loop's own (the caller of every entry point below): the
//     file steps of every page, in page order, then `consegna`;
//   - `tagliatori` cutters (Squadra): each takes the oldest page not taken
//     yet and makes its bytes page text (unless they already are), cuts
//     them into the word list removing the stop words it was handed and the
//     repeats in one pass (Tagliatore, filtri.hpp), and sorts the words by
//     the filer whose chains they go to; all but the first only help, while
//     pages wait to be cut (Nastro);
//   - `archivisti` filers: filing is split into as many shares, the 53
//     chains shared among them, chain b to share b mod their count; each
//     share of every page is filed in page order, its words into its own
//     chains, through a storage of its own (Indice::archivio_numero), into
//     chain heads of its own, which become the index's when the build
//     ends. The first filer files every share of a page in one go; each of
//     the others is the helper of one share, which it takes over only
//     while cut pages wait for it (Nastro).
// So a chain receives the words of page 1, then of page 2, ..., each page's
// in its filtered list's order, exactly as one thread would file them: the
// index is the one a single thread builds, node by node. The counts are a
// parameter, the shares at most one a chain; the program's
// (`squadra_predefinita`) are what paid on the machine's cores. When a
// thread cannot be started, every page is cut and filed on the page loop's
// thread as it is handed over (Nastro, Esecuzione::in_linea). So a run has
// the page loop's thread, the cutters and the filers, and no other.
//
// Failures. Memory that runs out on a cutter or a filer is a MemoriaEsaurita
// at the page it struck. It is reported for the earliest page, before any
// failure of a later page: the page loop calls `controlla` before each
// page's file steps and, on a failure of its own, `concludi` before
// throwing it, which rethrows an earlier failure of these threads instead.
// With `fine` set, a failure certain to be the earliest is handed to it on
// the thread that made it certain, even while the page loop waits in a file
// step (see Nastro).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codifica.hpp"
#include "dizionario.hpp"
#include "filiera/nastro.hpp"
#include "filtri.hpp"
#include "indice.hpp"
#include "spazio_file.hpp"

// What the bytes handed over are: bytes as read, made page text on a
// cutter; or page text already, the scratch file read back just as it was
// written, which is cut as it is.
enum class Contenuto { byte_letti, testo_pagina };

// The threads this machine's cores pay for.
Squadra squadra_predefinita();

// A page's steps on the index's threads.
enum class Lavorazione { taglio, archiviazione };

// Called at the start of each of page `pagina`'s steps, on the thread that
// takes it (for filing, once for each share); what it throws is that step's
// failure. For tests, which fail a page where they like.
using Guasto = std::function<void(Lavorazione, std::int64_t pagina)>;

struct OpzioniFiliera {
  // The ring: 64 pages, 32 MiB of pages (a single page may exceed it). A
  // ring of 16 woke the threads four times as often (bench/README.md).
  LimitiCoda limiti{64, std::size_t{32} << 20};
  Squadra squadra = squadra_predefinita();
  Esecuzione esecuzione = Esecuzione::thread_propri;
  Nastro::Fine fine;
  // The pages' character set, which sets the delimiters they are cut at
  // and the page text the page loop makes of them.
  Codifica codifica = Codifica::windows_1252;
  // Empty in the program: a step then costs one test of it.
  Guasto guasto{};
};

class Filiera {
 public:
  explicit Filiera(Indice& indice, const OpzioniFiliera& opzioni = {});
  Filiera(const Filiera&) = delete;
  Filiera& operator=(const Filiera&) = delete;
  // Stops the threads; pages not filed in every share yet are dropped, so
  // the index holds whole pages only.
  ~Filiera();

  // Hands over page `pagina`: the bytes `html` the tokenizer read back from
  // the scratch file, what they are, and the stop words to remove from its
  // words. Takes the bytes and gives back storage to reuse for the next
  // page's reading (a free place's, within its share of the byte bound). Waits while too much is in the ring; rethrows a failure
  // of the threads once it is certain to be the earliest.
  void consegna(std::int64_t pagina, SpazioFile& html, Contenuto contenuto,
                std::shared_ptr<const ParoleVuote> vuote);

  // Rethrows a failure of the threads, once certain, when one is known.
  void controlla() { nastro_.controlla(); }

  // Waits until every page handed over is filed and the index is whole;
  // rethrows a failure of the threads.
  void concludi();

  // The number of shares, one filer each (at most one for each chain), and
  // whether the work runs on the page loop's thread; for tests.
  std::size_t archivisti() const { return archivisti_.size(); }
  bool in_linea() const { return nastro_.in_linea(); }

 private:
  // A page in the ring. Its words are views into its own bytes.
  struct Lotto {
    std::int64_t pagina = 0;
    SpazioFile html;
    Contenuto contenuto = Contenuto::byte_letti;
    std::shared_ptr<const ParoleVuote> vuote;  // until the stop words are gone
    std::string testo;  // the page text, when the bytes were not
    Lista argv;         // the words to file, views into html or testo
    Chiavi chiavi;
    std::vector<std::uint8_t> secchi;    // each word's chain
    std::vector<std::uint32_t> ordine;   // the words' positions, share by share
    std::vector<std::uint32_t> inizio;   // share f's from inizio[f] to inizio[f + 1]
    // Filers yet to file their share: the last one gives back what the
    // page grew, before its place is free.
    std::atomic<std::size_t> da_archiviare{0};

    // The bytes of storage the place holds.
    std::size_t tenuti() const;
    // Gives back the place's storage when it holds more than `tenuto`
    // bytes: a filed page's, which the next page need not reuse.
    void cedi_se_oltre(std::size_t tenuto);
  };
  // Each thread's own, apart from the others' cache lines.
  struct alignas(64) Taglierina {
    Tagliatore tagliatore;  // cuts and filters a page in one pass
  };
  struct alignas(64) Archivista {
    Teste teste{};
    Archivio* archivio = nullptr;
  };

  void taglia_lotto(Lotto& lotto, Taglierina& taglierina) const;
  void archivia_lotto(Lotto& lotto, Archivista& archivista, std::size_t chi) const;
  // The filers' heads into the index.
  void pubblica();
  static std::vector<std::unique_ptr<Taglierina>> crea_tagliatori(std::size_t n);
  static std::vector<std::unique_ptr<Archivista>> crea_archivisti(Indice& indice, std::size_t n);

  Indice& indice_;
  const Squadra squadra_;  // at most one share for each chain
  const Codifica codifica_;
  const Guasto guasto_;
  // What a free place may keep: its share of the ring's byte bound, and
  // never more than a page reader keeps (spazio_riusato.hpp). So storage
  // kept for reuse stays within the bound, whatever pages came before.
  const std::size_t tenuto_posto_;
  std::vector<Lotto> lotti_;
  std::vector<std::unique_ptr<Taglierina>> tagliatori_;
  std::vector<std::unique_ptr<Archivista>> archivisti_;
  Nastro nastro_;  // last: its threads start once everything above is ready
};
