// Threads with a stack of the size their work needs, from the platform:
// std::thread takes the system's default (8 MiB of address space on
// Linux), which a few threads would spend of a small address-space limit.
// Part of the platform layer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class ThreadPiattaforma {
 public:
  // Runs `corpo` on a new thread with `byte_pila` bytes of stack. Throws
  // std::system_error when the thread cannot be started, std::bad_alloc
  // when its stack cannot be had; nothing is kept then.
  ThreadPiattaforma(std::size_t byte_pila, std::function<void()> corpo);
  ThreadPiattaforma(ThreadPiattaforma&&) noexcept;
  ThreadPiattaforma& operator=(ThreadPiattaforma&&) = delete;
  // Waits for the thread (unisci).
  ~ThreadPiattaforma();

  // Waits until `corpo` returns; its stack is given back. Once only: later
  // calls do nothing.
  void unisci();

  struct Stato;

 private:
  std::unique_ptr<Stato> stato_;
};
