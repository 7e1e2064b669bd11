/*
 * Keeps ranges to prepare in a ring guarded by one mutex: chiedi adds at the tail, and lavora
 * takes from the head and calls prepare_region with the mutex released. Two conditions link them,
 * one waking the thread for work, the other telling attendi that nothing is pending or in hand.
 */
#include "filiera/anticipo_memoria.hpp"

#include <system_error>

#include "memoria.hpp"

AnticipoMemoria::AnticipoMemoria() {
  try {
    thread_ = std::thread(&AnticipoMemoria::lavora, this);
  } catch (const std::system_error&) {
    // No thread: asks are dropped, and the filing commits its own pages.
    fermo_ = true;
  }
}

AnticipoMemoria::~AnticipoMemoria() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> blocco(mutex_);
    fermo_ = true;
  }
  lavoro_.notify_one();
  thread_.join();
}

void AnticipoMemoria::chiedi(void* inizio, std::size_t byte) {
  bool sveglia = false;
  {
    const std::lock_guard<std::mutex> blocco(mutex_);
    if (fermo_) {
      ++scartate_;
      return;
    }
    if (attese_ == kRichieste) {
      // The thread is behind: the oldest range is the one most likely
      // written already.
      prima_ = (prima_ + 1) % kRichieste;
      --attese_;
      ++scartate_;
    }
    // With the ring full and prima_ at 3, the drop above moves prima_ to 4 and attese_ to 15, so
    // the new range lands in slot (4 + 15) % 16 = 3, just vacated.
    richieste_[(prima_ + attese_) % kRichieste] = {inizio, byte};
    // A busy thread needs no wake-up: it tests attese_ again before it sleeps.
    sveglia = attese_++ == 0 && !in_corso_;
  }
  if (sveglia) lavoro_.notify_one();
}

void AnticipoMemoria::attendi() {
  std::unique_lock<std::mutex> blocco(mutex_);
  if (!thread_.joinable()) return;
  fatto_.wait(blocco, [this] { return attese_ == 0 && !in_corso_; });
}

std::uint64_t AnticipoMemoria::fatte() const {
  const std::lock_guard<std::mutex> blocco(mutex_);
  return fatte_;
}

std::uint64_t AnticipoMemoria::scartate() const {
  const std::lock_guard<std::mutex> blocco(mutex_);
  return scartate_;
}

void AnticipoMemoria::lavora() {
  std::unique_lock<std::mutex> blocco(mutex_);
  for (;;) {
    lavoro_.wait(blocco, [this] { return fermo_ || attese_ > 0; });
    if (fermo_) break;
    // Copied while locked, since chiedi may reuse the slot during the preparation.
    const Richiesta richiesta = richieste_[prima_];
    prima_ = (prima_ + 1) % kRichieste;
    --attese_;
    in_corso_ = true;
    blocco.unlock();
    prepare_region(richiesta.inizio, richiesta.byte);
    blocco.lock();
    in_corso_ = false;
    ++fatte_;
    if (attese_ == 0) fatto_.notify_all();
  }
  // Stopped: whoever waits for the rest would wait for ever.
  attese_ = 0;
  fatto_.notify_all();
}
