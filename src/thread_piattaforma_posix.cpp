// Threads on POSIX: the stack is a mapping of our own, with a guard page
// below it, handed to pthread_create and unmapped once the thread is joined.
// The C library keeps the stacks it makes itself for later threads, so a
// thread started and joined would still hold its address space.
//
// The GNU C library also gives a thread that allocates an arena of its own,
// 64 MiB of address space reserved at once: under an address-space limit
// that reservation succeeds or not by a few MiB, and a larger limit failed
// where a smaller one, whose threads shared the first arena, completed. So
// every thread shares one arena; the threads' storage is reused from page to
// page and they seldom allocate.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "thread_piattaforma.hpp"

struct ThreadPiattaforma::Stato {
  std::function<void()> corpo;
  pthread_t thread{};
  void* mappa = nullptr;  // the guard page, then the stack
  std::size_t byte = 0;
  bool avviato = false;
};

namespace {

void* avvia(void* stato) {
  try {
    static_cast<ThreadPiattaforma::Stato*>(stato)->corpo();
  } catch (...) {
    // As for std::thread: work that throws out of its thread ends the
    // process.
    std::terminate();
  }
  return nullptr;
}

void una_sola_arena() {
#if defined(__GLIBC__)
  static std::once_flag fatto;
  std::call_once(fatto, [] { mallopt(M_ARENA_MAX, 1); });
#endif
}

}  // namespace

ThreadPiattaforma::ThreadPiattaforma(std::size_t byte_pila, std::function<void()> corpo)
    : stato_(std::make_unique<Stato>()) {
  una_sola_arena();
  stato_->corpo = std::move(corpo);
  const auto pagina = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto minimo = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  if (byte_pila < minimo) byte_pila = minimo;
  const std::size_t pila = (byte_pila + pagina - 1) / pagina * pagina;
  void* mappa = mmap(nullptr, pagina + pila, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mappa == MAP_FAILED) throw std::bad_alloc();
  // A stack that overflows faults on the guard page instead of writing
  // over whatever lies below it.
  mprotect(mappa, pagina, PROT_NONE);
  pthread_attr_t attributi;
  int errore = pthread_attr_init(&attributi);
  if (errore == 0) {
    errore = pthread_attr_setstack(&attributi, static_cast<char*>(mappa) + pagina, pila);
    if (errore == 0) errore = pthread_create(&stato_->thread, &attributi, avvia, stato_.get());
    pthread_attr_destroy(&attributi);
  }
  if (errore != 0) {
    munmap(mappa, pagina + pila);
    throw std::system_error(errore, std::generic_category(), "pthread_create");
  }
  stato_->mappa = mappa;
  stato_->byte = pagina + pila;
  stato_->avviato = true;
}

ThreadPiattaforma::ThreadPiattaforma(ThreadPiattaforma&&) noexcept = default;

ThreadPiattaforma::~ThreadPiattaforma() { unisci(); }

void ThreadPiattaforma::unisci() {
  if (!stato_ || !stato_->avviato) return;
  pthread_join(stato_->thread, nullptr);
  munmap(stato_->mappa, stato_->byte);
  stato_->avviato = false;
}
