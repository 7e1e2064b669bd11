// TabellaChiavi: the open-addressing table over word keys (chiave_parola.hpp)
// under both the filters' set (InsiemeParole) and a storage's words
// (ParoleTenute): their one probe and their one growth, in the table's
// order or in the order the entries came.
//
// The table is an array of cells, each a key and what its user keeps with
// it. A user may keep more beside the cells, in arrays of its own indexed as
// the cells are; growth tells it where each entry went, so that those follow.
//
// Invariants. Every routine here keeps them, and the users' lookups, which
// read the cells directly, rely on them:
//   - The cells number a power of two, 2^(64 - spostamento_), or none at
//     all before the first growth; maschera_ is their number less one.
//   - The first cell of key k is the top bits of k * kMoltiplicatore, which
//     depend on every bit of the key.
//   - A key of 0 marks a free cell: no entry holds key 0, as no word's key
//     is 0.
//   - An entry stands at the first cell of its key or after it, with no
//     free cell between the two (linear probing, wrapping past the last
//     cell to the first). So a probe that meets a free cell has passed every
//     entry of its key, and ends there.
//   - Entries are added, never taken out one by one: a free cell opened in a
//     run of taken cells would cut the probes that pass through it. A user
//     empties the table whole, freeing every cell it filled, or takes out at
//     once every entry added after a given one (the set's seed stays): no
//     earlier entry's probe passes through a later entry, as long as every
//     growth moved the entries in the order they came (`ingrandisci` with
//     that order).
//   - Users keep cells free (the set grows past a quarter full, a storage's
//     words past a half), so every probe meets a free cell and ends.
//   - Two entries may hold the same key: two long words whose hashes meet.
//     The table never takes equal keys for one entry; the user's `uguale`
//     tells them apart by their bytes, and growth moves every entry alike.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// `Cella` holds a `std::uint64_t chiave`, 0 when the cell is free, and
// whatever else its user keeps with it; a value-initialized cell is free.
template <typename Cella>
class TabellaChiavi {
 public:
  static constexpr std::uint64_t kMoltiplicatore = 0x9e3779b97f4a7c15ULL;

  // No cells: the first growth makes them.
  TabellaChiavi() = default;
  // 2^bit free cells, bit from 1 to 63.
  explicit TabellaChiavi(int bit)
      : celle_(std::size_t{1} << bit), maschera_(celle_.size() - 1), spostamento_(64 - bit) {}

  std::size_t size() const { return celle_.size(); }
  bool empty() const { return celle_.empty(); }
  Cella& operator[](std::size_t i) { return celle_[i]; }
  const Cella& operator[](std::size_t i) const { return celle_[i]; }
  Cella* data() { return celle_.data(); }
  const Cella* data() const { return celle_.data(); }
  int spostamento() const { return spostamento_; }

  // The first cell of `chiave` in a table of 2^(64 - spostamento) cells; for
  // a caller that holds the shift in a local of its own.
  static std::size_t primo(std::uint64_t chiave, int spostamento) {
    return static_cast<std::size_t>((chiave * kMoltiplicatore) >> spostamento);
  }
  std::size_t primo(std::uint64_t chiave) const {
    assert(!celle_.empty());
    return primo(chiave, spostamento_);
  }

  // From cell `i` of the probe of `chiave` on (its first cell, or one the
  // caller already passed), the cell of the entry of `chiave` that
  // `uguale(cell)` accepts, or the free cell that ends the probe.
  template <typename Uguale>
  std::size_t sonda(std::uint64_t chiave, std::size_t i, const Uguale& uguale) const {
    for (;; i = (i + 1) & maschera_) {
      const std::uint64_t cella = celle_[i].chiave;
      if (cella == 0) return i;
      if (cella == chiave && uguale(i)) return i;
    }
  }

  // Grows to `celle` cells, a power of two above the present number: each
  // entry, in the table's order, goes to the first free cell of its probe
  // in the new table, and `spostata(old cell, new cell)` is told. When the
  // new cells cannot be had it throws std::bad_alloc with the table as it
  // was.
  template <typename Spostata>
  void ingrandisci(std::size_t celle, const Spostata& spostata) {
    const std::vector<Cella> vecchie = nuove_celle(celle);
    for (std::size_t v = 0; v < vecchie.size(); ++v) {
      if (vecchie[v].chiave != 0) rimetti(vecchie, v, spostata);
    }
  }
  // The same, the entries moved in the order of `ordine`: the cells of
  // every entry, each once.
  template <typename Spostata>
  void ingrandisci(std::size_t celle, std::span<const std::size_t> ordine, const Spostata& spostata) {
    const std::vector<Cella> vecchie = nuove_celle(celle);
    for (const std::size_t v : ordine) rimetti(vecchie, v, spostata);
  }

 private:
  // Makes the table `celle` free cells; the old ones.
  std::vector<Cella> nuove_celle(std::size_t celle) {
    assert(std::has_single_bit(celle) && celle > celle_.size());
    std::vector<Cella> vecchie(celle);
    vecchie.swap(celle_);
    maschera_ = celle - 1;
    spostamento_ = 64 - std::countr_zero(celle);
    return vecchie;
  }
  // Puts the entry of old cell `v` in the first free cell of its probe.
  template <typename Spostata>
  void rimetti(const std::vector<Cella>& vecchie, std::size_t v, const Spostata& spostata) {
    assert(vecchie[v].chiave != 0);
    const std::size_t i = sonda(vecchie[v].chiave, primo(vecchie[v].chiave), [](std::size_t) { return false; });
    celle_[i] = vecchie[v];
    spostata(v, i);
  }

  std::vector<Cella> celle_;
  std::size_t maschera_ = 0;
  int spostamento_ = 64;
};
