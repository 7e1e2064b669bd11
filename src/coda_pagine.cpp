/*
 * Runs a ring of places between one producer and one consumer thread. The producer calls
 * attendi_posto, fills the place it gets, then calls accoda; lavora takes the places in order and
 * runs the work on each with the mutex released. The counters they share under the mutex decide
 * when either side sleeps or is woken.
 */
#include "coda_pagine.hpp"

#include <cassert>
#include <system_error>

CodaPosti::CodaPosti(LimitiCoda limiti, Lavoro lavoro, Esecuzione esecuzione)
    : limiti_(limiti), lavoro_(std::move(lavoro)), byte_posto_(limiti.posti) {
  assert(limiti_.posti > 0);
  in_linea_ = esecuzione == Esecuzione::in_linea;
  if (in_linea_) return;
  try {
    thread_ = std::thread(&CodaPosti::lavora, this);
  } catch (const std::system_error&) {
    // No thread to be had: every page is processed as it is handed over.
    in_linea_ = true;
  }
}

CodaPosti::~CodaPosti() { ferma(); }

// Comparing with limiti_.byte - byte_ avoids a sum that could overflow, and the test before it
// keeps that difference from wrapping. With a place free, a bound of 100 and 70 queued, 30 is
// admitted and 31 waits.
bool CodaPosti::ammessa(std::size_t byte) const {
  // A lone page over the bound leaves no room: byte_ > limiti_.byte.
  return pieni_ == 0 || (pieni_ < limiti_.posti && byte_ <= limiti_.byte && byte <= limiti_.byte - byte_);
}

bool CodaPosti::lavoro_pronto() const {
  if (fermo_ || finito_) return true;
  // Half the places rounds down to 0 when there is one, so without the first test an empty queue
  // would count as work.
  return pieni_ > 0 &&
         (produttore_attende_ || pieni_ >= limiti_.posti / 2 || byte_ >= limiti_.byte / 2);
}

std::size_t CodaPosti::attendi_posto(std::size_t byte) {
  assert(!chiusa_);
  if (in_linea_) return 0;
  std::unique_lock<std::mutex> blocco(mutex_);
  if (!errore_ && !ammessa(byte)) {
    produttore_attende_ = true;
    byte_attesi_ = byte;
    // The queue is not empty, so the consumer has something to do now.
    if (consumatore_attende_) lavoro_disponibile_.notify_one();
    posto_disponibile_.wait(blocco, [this, byte] { return errore_ || ammessa(byte); });
    produttore_attende_ = false;
  }
  if (errore_) std::rethrow_exception(errore_);
  // Stays right after the mutex is released: taking a page off moves primo_ on by one and pieni_
  // down by one. With 4 places, primo_ = 3 and pieni_ = 2 give place 1.
  return (primo_ + pieni_) % limiti_.posti;
}

void CodaPosti::accoda(std::size_t posto, std::size_t byte) {
  assert(!chiusa_);
  if (in_linea_) {
    lavoro_(posto);
    return;
  }
  const std::lock_guard<std::mutex> blocco(mutex_);
  // Only pages have left since the admission: it still holds.
  assert(posto == (primo_ + pieni_) % limiti_.posti && ammessa(byte));
  byte_posto_[posto] = byte;
  byte_ += byte;
  ++pieni_;
  if (consumatore_attende_ && lavoro_pronto()) lavoro_disponibile_.notify_one();
}

void CodaPosti::concludi() {
  chiusa_ = true;
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> blocco(mutex_);
      finito_ = true;
      lavoro_disponibile_.notify_one();
    }
    thread_.join();
  }
  // The consumer has ended: its failure is read without the mutex.
  if (errore_) std::rethrow_exception(errore_);
}

void CodaPosti::ferma() {
  chiusa_ = true;
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> blocco(mutex_);
    fermo_ = true;
    lavoro_disponibile_.notify_one();
  }
  thread_.join();
}

StatoCoda CodaPosti::stato() const {
  const std::lock_guard<std::mutex> blocco(mutex_);
  return {pieni_, byte_, produttore_attende_, fermo_};
}

void CodaPosti::lavora() {
  std::unique_lock<std::mutex> blocco(mutex_);
  for (;;) {
    // Tested before the queue, so a stop drops the queued pages, whereas finito_ counts only once
    // the queue is empty.
    if (fermo_) return;
    if (pieni_ == 0) {
      if (finito_) return;
      consumatore_attende_ = true;
      lavoro_disponibile_.wait(blocco, [this] { return lavoro_pronto(); });
      consumatore_attende_ = false;
      continue;
    }
    const std::size_t posto = primo_;
    blocco.unlock();
    try {
      lavoro_(posto);
    } catch (...) {
      // The failed page stays counted in pieni_ and byte_, so a waiting producer is released by
      // errore_, not by room.
      blocco.lock();
      errore_ = std::current_exception();
      if (produttore_attende_) posto_disponibile_.notify_one();
      return;
    }
    blocco.lock();
    byte_ -= byte_posto_[posto];
    primo_ = (primo_ + 1) % limiti_.posti;
    --pieni_;
    if (produttore_attende_ && ammessa(byte_attesi_)) posto_disponibile_.notify_one();
  }
}
