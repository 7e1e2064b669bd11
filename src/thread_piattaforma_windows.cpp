// Threads on Windows: _beginthreadex with the stack size as a reservation,
// which the system gives back when the thread ends.
#include <windows.h>

#include <process.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "thread_piattaforma.hpp"

struct ThreadPiattaforma::Stato {
  std::function<void()> corpo;
  HANDLE thread = nullptr;
};

namespace {

unsigned __stdcall avvia(void* stato) {
  try {
    static_cast<ThreadPiattaforma::Stato*>(stato)->corpo();
  } catch (...) {
    // As for std::thread: work that throws out of its thread ends the
    // process.
    std::terminate();
  }
  return 0;
}

}  // namespace

ThreadPiattaforma::ThreadPiattaforma(std::size_t byte_pila, std::function<void()> corpo)
    : stato_(std::make_unique<Stato>()) {
  stato_->corpo = std::move(corpo);
  const std::uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(byte_pila), avvia, stato_.get(),
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) {
    if (errno == ENOMEM) throw std::bad_alloc();
    throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  }
  stato_->thread = reinterpret_cast<HANDLE>(thread);
}

ThreadPiattaforma::ThreadPiattaforma(ThreadPiattaforma&&) noexcept = default;

ThreadPiattaforma::~ThreadPiattaforma() { unisci(); }

void ThreadPiattaforma::unisci() {
  if (!stato_ || stato_->thread == nullptr) return;
  WaitForSingleObject(stato_->thread, INFINITE);
  CloseHandle(stato_->thread);
  stato_->thread = nullptr;
}
