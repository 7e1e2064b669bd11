/*
 * Holds the word set's less frequent work: copies and moves, probes that go past the first cell,
 * emptying, seeding and growth. All of it leans on `occupate_`, which lists the used cells in the
 * order their words came, the seed's first.
 */
#include "insieme_parole.hpp"

#include <atomic>
#include <cassert>
#include <span>
#include <utility>

namespace {
constexpr int kBitIniziali = 10;
}

// Relaxed order is enough, as only the uniqueness of the number matters. The first one given is 1,
// which keeps 0 free to mean no set.
std::uint64_t InsiemeParole::nuova_versione() {
  static std::atomic<std::uint64_t> ultima{0};
  return ultima.fetch_add(1, std::memory_order_relaxed) + 1;
}

InsiemeParole::InsiemeParole()
    : tabella_(kBitIniziali),
      parole_(tabella_.size()),
      occupate_(tabella_.size() / 4 + 1),
      versione_(nuova_versione()) {}

InsiemeParole::InsiemeParole(const InsiemeParole& altro)
    : tabella_(altro.tabella_),
      parole_(altro.parole_),
      occupate_(altro.occupate_),
      usate_(altro.usate_),
      base_(altro.base_),
      versione_(nuova_versione()) {}

// The source's counts drop to 0, so that its `svuota` does not walk a cell list that has moved
// away.
InsiemeParole::InsiemeParole(InsiemeParole&& altro) noexcept
    : tabella_(std::move(altro.tabella_)),
      parole_(std::move(altro.parole_)),
      occupate_(std::move(altro.occupate_)),
      usate_(std::exchange(altro.usate_, 0)),
      base_(std::exchange(altro.base_, 0)),
      versione_(nuova_versione()) {
  altro.versione_ = nuova_versione();
}

InsiemeParole& InsiemeParole::operator=(const InsiemeParole& altro) {
  // The copy is built first, so if memory runs out this set keeps its words.
  if (this != &altro) *this = InsiemeParole(altro);
  return *this;
}

InsiemeParole& InsiemeParole::operator=(InsiemeParole&& altro) noexcept {
  if (this == &altro) return *this;
  tabella_ = std::move(altro.tabella_);
  parole_ = std::move(altro.parole_);
  occupate_ = std::move(altro.occupate_);
  usate_ = std::exchange(altro.usate_, 0);
  base_ = std::exchange(altro.base_, 0);
  versione_ = nuova_versione();
  altro.versione_ = nuova_versione();
  return *this;
}

std::size_t InsiemeParole::trova(std::string_view parola, std::uint64_t chiave, std::size_t i) const {
  // The short-key test comes first because `parole_` is not written for short words and may hold
  // an old view there.
  return tabella_.sonda(chiave, i, [&](std::size_t j) { return parola_corta(chiave) || parole_[j] == parola; });
}

// Does not check for room: the caller has reserved it.
bool InsiemeParole::inserisci_oltre(std::string_view parola, std::uint64_t chiave, std::size_t i) {
  i = trova(parola, chiave, i);
  if (tabella_[i].chiave != 0) return false;
  tabella_[i].chiave = chiave;
  if (!parola_corta(chiave)) parole_[i] = parola;
  occupate_[usate_++] = i;
  return true;
}

void InsiemeParole::svuota() {
  versione_ = nuova_versione();
  // Only keys are cleared; with a seed of 3 words and 5 in use, the cells listed at 3 and 4 are
  // freed.
  for (std::size_t k = base_; k < usate_; ++k) tabella_[occupate_[k]].chiave = 0;
  usate_ = base_;
}

void InsiemeParole::semina(const InsiemeParole& seme) {
  // With the base at 0, `svuota` takes out the old seed too.
  base_ = 0;
  svuota();
  if (&seme == this) return;
  Inserimenti inserisci(*this, seme.size());
  for (std::size_t k = 0; k < seme.size(); ++k) {
    const std::size_t i = seme.occupate_[k];
    const std::uint64_t chiave = seme.tabella_[i].chiave;
    // A short word's key is enough to insert it. A long word's view is shared with `seme`, so its
    // bytes must outlive this set's use as well.
    inserisci(parola_corta(chiave) ? std::string_view{} : seme.parole_[i], chiave);
  }
  // Taken from `seme` because `usate_` is written back only when `inserisci` is destroyed, at the
  // end of this function.
  base_ = seme.size();
}

void InsiemeParole::ingrandisci(std::size_t necessarie) {
  std::size_t celle = tabella_.size();
  while (necessarie * 4 > celle) celle *= 2;
  // Both vectors are allocated before the table is touched, so running out of memory here leaves
  // the set as it was.
  std::vector<std::string_view> parole(celle);
  std::vector<std::size_t> occupate(celle / 4 + 1);
  std::size_t k = 0;
  // In the order the words came, so that the seed's probes still pass
  // through the seed's words alone.
  tabella_.ingrandisci(celle, std::span<const std::size_t>(occupate_.data(), usate_),
                       [&](std::size_t vecchia, std::size_t nuova) {
                         parole[nuova] = parole_[vecchia];
                         occupate[k++] = nuova;
                       });
  assert(k == usate_);
  // `base_` needs no change: the order is kept, so the seed's cells still come first in the new
  // list.
  parole.swap(parole_);
  occupate.swap(occupate_);
}
