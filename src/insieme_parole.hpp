// InsiemeParole: a set of words compared byte for byte, for the filters.
//
// Every word is looked up by its key (chiave_parola.hpp): a short word's key
// is the word, and two long words with equal keys are told apart by their
// bytes.
//
// Open addressing with linear probing over a table of keys (TabellaChiavi,
// tabella_chiavi.hpp, whose invariants hold here), kept at most a quarter
// full, so that nearly every lookup ends at its first cell; beside it, the
// views of the long words, read only to compare their bytes. The set holds views, not copies: the bytes must
// outlive the set's use of them. `svuota` costs as much as the words
// inserted since the last one, not the table's size, so one set serves page
// after page.
//
// A set may hold a seed (`semina`): another set's words, put in first, that
// `svuota` leaves in place. The cutter seeds its set of words seen with the
// stop words, so that one lookup drops a token that is either. No probe of
// a seed word passes through a later word, as the seed goes in first and
// growth puts the words back in the order they came, so emptying the later
// words cuts no seed word's probe.
//
// Every state of every set has a number of its own (`versione`), never
// given to another, so a user can tell that a set is the one it saw last,
// unchanged, without comparing its words.
//
// Lookups run once or twice for every token of every page, and whether the
// word is there is as good as random: for a short word whose first cell is
// free or holds its key, the answer is that comparison, with no branch on
// it. Only a taken cell of another key, or a long word, goes further.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chiave_parola.hpp"
#include "tabella_chiavi.hpp"

class InsiemeParole {
  // A cell of the table: a key, 0 when free; the view of a long word stands
  // beside it, at the same index.
  struct Cella {
    std::uint64_t chiave = 0;
  };

 public:
  InsiemeParole();
  // A copy or a move is a new state of both sets.
  InsiemeParole(const InsiemeParole& altro);
  InsiemeParole(InsiemeParole&& altro) noexcept;
  InsiemeParole& operator=(const InsiemeParole& altro);
  InsiemeParole& operator=(InsiemeParole&& altro) noexcept;
  ~InsiemeParole() = default;

  // Adds `parola`, whose key is `chiave`; true when it was not there yet.
  bool inserisci(std::string_view parola, std::uint64_t chiave) { return Inserimenti(*this, 1)(parola, chiave); }
  bool inserisci(std::string_view parola) { return inserisci(parola, chiave_parola(parola)); }

  bool contiene(std::string_view parola, std::uint64_t chiave) const {
    const std::size_t i = tabella_.primo(chiave);
    const std::uint64_t cella = tabella_[i].chiave;
    if (decisa(cella, chiave)) return cella == chiave;
    return tabella_[trova(parola, chiave, i)].chiave != 0;
  }
  bool contiene(std::string_view parola) const { return contiene(parola, chiave_parola(parola)); }

  // Makes room for `altre` more words with the table kept a quarter full.
  void riserva(std::size_t altre) {
    versione_ = nuova_versione();
    if ((usate_ + altre) * 4 > tabella_.size()) ingrandisci(usate_ + altre);
  }

  // Up to `n` insertions in a row, as in the duplicate filter's loop: room
  // for all of them is made at the start, so none checks the table's size,
  // and the table's state is held here, in the caller's locals, rather
  // than read again from the set after every store into the caller's
  // arrays. The set must not be used otherwise while this lives.
  class Inserimenti {
   public:
    Inserimenti(InsiemeParole& insieme, std::size_t n) : insieme_(&insieme) {
      insieme.riserva(n);
      celle_ = insieme.tabella_.data();
      occupate_ = insieme.occupate_.data();
      usate_ = insieme.usate_;
      limite_ = usate_ + n;
      spostamento_ = insieme.tabella_.spostamento();
    }
    Inserimenti(const Inserimenti&) = delete;
    Inserimenti& operator=(const Inserimenti&) = delete;
    ~Inserimenti() { insieme_->usate_ = usate_; }

    // InsiemeParole::inserisci.
    bool operator()(std::string_view parola, std::uint64_t chiave) {
      assert(usate_ < limite_);
      const std::size_t i = TabellaChiavi<Cella>::primo(chiave, spostamento_);
      const std::uint64_t cella = celle_[i].chiave;
      if (((cella == 0) | (cella == chiave)) & parola_corta(chiave)) {
        // Written either way, counted only when new: no branch on the outcome.
        const std::size_t nuova = cella != chiave;
        celle_[i].chiave = chiave;
        occupate_[usate_] = i;
        usate_ += nuova;
        return nuova != 0;
      }
      insieme_->usate_ = usate_;
      const bool nuova = insieme_->inserisci_oltre(parola, chiave, i);
      usate_ = insieme_->usate_;
      return nuova;
    }

   private:
    InsiemeParole* insieme_;
    Cella* celle_;
    std::size_t* occupate_;
    std::size_t usate_;
    std::size_t limite_;
    int spostamento_;
  };

  // Takes out every word but the seed's.
  void svuota();
  // Empties the set and makes the words of `seme` its seed. When memory runs
  // out it throws std::bad_alloc, the set left empty with no seed.
  void semina(const InsiemeParole& seme);
  // The words of the seed.
  std::size_t seme() const { return base_; }
  std::size_t size() const { return usate_; }
  // The number of this state of this set; 0 is no set's.
  std::uint64_t versione() const { return versione_; }
  // The table's cells: four for every word it was last made room for.
  std::size_t celle() const { return tabella_.size(); }

 private:
  // Whether the first cell of the probe settles the question, which it
  // nearly always does: when it is free, or holds the key of a short word.
  // An equal long key (its bytes must be compared) or another key goes on.
  // One test of (cella == 0 or cella == k): no second, data-dependent branch.
  static bool decisa(std::uint64_t cella, std::uint64_t chiave) {
    const std::uint64_t k = chiave & maschera_corta(chiave);
    return std::min(cella, cella ^ k) == 0;
  }
  // All ones for the key of a short word, 0 for a long one.
  static std::uint64_t maschera_corta(std::uint64_t chiave) {
    return 0 - static_cast<std::uint64_t>(parola_corta(chiave));
  }

  // From cell `i` on, the cell of `parola` or the free cell that ends its probe.
  std::size_t trova(std::string_view parola, std::uint64_t chiave, std::size_t i) const;
  bool inserisci_oltre(std::string_view parola, std::uint64_t chiave, std::size_t i);
  void ingrandisci(std::size_t necessarie);
  static std::uint64_t nuova_versione();

  TabellaChiavi<Cella> tabella_;
  std::vector<std::string_view> parole_;  // long words only, beside their keys
  std::vector<std::size_t> occupate_;     // the cells in use, for svuota
  std::size_t usate_ = 0;
  std::size_t base_ = 0;  // the seed: the first base_ of occupate_
  std::uint64_t versione_;
};
