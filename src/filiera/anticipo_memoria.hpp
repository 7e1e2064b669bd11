// AnticipoMemoria: a thread that commits the index's memory before the
// filing reaches it.
//
// The index's regions are zero-filled by the kernel at their first write,
// page by page, and on a virtual machine whose host has taken the memory
// back that first write also waits for the host: the thread that files
// would spend a good part of its time there. Asked for the bytes it will
// use next, this thread makes them ready meanwhile (prepare_region,
// memoria.hpp), which commits pages without changing a byte of them, so it
// may run over bytes that the filing is already writing.
//
// Only advice: when no thread can be had, or the system cannot prepare
// memory, asks are dropped and the first writes commit the pages as before.
// Asks never wait and never allocate: a fixed ring keeps the latest ones,
// and the oldest give way when the thread is behind.
//
// Threads: `chiedi` from one thread; every range asked for must stay mapped
// until the AnticipoMemoria is destroyed.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class AnticipoMemoria {
 public:
  AnticipoMemoria();
  AnticipoMemoria(const AnticipoMemoria&) = delete;
  AnticipoMemoria& operator=(const AnticipoMemoria&) = delete;
  // Stops the thread once the range in hand is done; the rest is dropped.
  ~AnticipoMemoria();

  // Asks for `byte` bytes from `inizio` to be made ready.
  void chiedi(void* inizio, std::size_t byte);

  // Waits until every range asked for so far is done or dropped; for tests.
  void attendi();

  // Ranges made ready, and dropped for want of room, so far; for tests.
  std::uint64_t fatte() const;
  std::uint64_t scartate() const;

 private:
  struct Richiesta {
    void* inizio = nullptr;
    std::size_t byte = 0;
  };
  static constexpr std::size_t kRichieste = 16;

  void lavora();

  // Guarded by the mutex.
  std::array<Richiesta, kRichieste> richieste_{};
  std::size_t prima_ = 0;  // the oldest pending
  std::size_t attese_ = 0;  // pending
  bool in_corso_ = false;  // a range is in hand
  bool fermo_ = false;
  std::uint64_t fatte_ = 0;
  std::uint64_t scartate_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable lavoro_;  // the thread waits on it
  std::condition_variable fatto_;   // attendi waits on it
  std::thread thread_;  // last: it starts once everything above is ready
};
