// Linked into motore_ricerca_guasti only, never into the program that
// ships: memory and file openings that fail on request, so that a test can
// make each one of them fail in turn.
//
// MOTORE_RIFIUTA_ALLOCAZIONE=n refuses the n-th memory request of the
// process, counted on every thread over the C library's allocator: malloc,
// calloc, realloc, aligned_alloc, posix_memalign, memalign, valloc and
// pvalloc are defined here, in front of the C library's own (__libc_malloc
// and its kin), and so count every form of operator new (the C++ library's
// goes through malloc and aligned_alloc), the index's regions (below), and
// the C library's own requests: streams and their buffers, thread starts,
// the registration of a thread's destructors. "n+" refuses it and every
// later one, as memory that has run out for good. Requests are counted from
// the program's own start-up on (a constructor below reads the variables);
// what the loader and the libraries ask before it is served as usual.
//
// MOTORE_RIFIUTA_APERTURA=n (or "n+") makes the n-th opening of a file
// fail (the program is linked with --wrap=open, which sends its calls to
// open(2) here), with ENOMEM, as the system's does when the kernel has no
// memory for it, or with the error that MOTORE_ERRORE_APERTURA names:
// EMFILE or ENFILE, no descriptor left. The console's terminal, opened for
// the key wait (O_NOCTTY), is no file of the run: it is not counted. Every
// other request is served as usual.
//
// When MOTORE_GUASTI_REGISTRO names a file, the first refusal appends a
// line to it before it takes effect: "allocazione <n> principale|secondario"
// (the request and the thread it struck) or "apertura <n> <mode> <name>",
// the mode as the platform layer names it (lettura, aggiornamento,
// creazione).
//
// The program is built without sanitizers: their runtimes put an allocator
// of their own in the C library's place. What runs inside an allocation
// allocates nothing: atomics, and write(2) on a stack buffer.
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "memoria.hpp"

extern "C" {
int __real_open(const char* nome, int flag, ...);
int __wrap_open(const char* nome, int flag, ...);

// The C library's allocator under its own names.
void* __libc_malloc(std::size_t byte);
void* __libc_calloc(std::size_t numero, std::size_t byte);
void* __libc_realloc(void* p, std::size_t byte);
void* __libc_memalign(std::size_t allineamento, std::size_t byte);
void* __libc_valloc(std::size_t byte);
void* __libc_pvalloc(std::size_t byte);
void __libc_free(void* p);
}

namespace {

// Which requests of a kind to refuse: from the `prima`-th, and only that
// one unless `in_poi`. Nothing is refused while `prima` is 0: before the
// variables are read, and when they are not set.
struct Soglia {
  std::atomic<long> prima{0};
  std::atomic<bool> in_poi{false};

  void leggi(const char* variabile) {
    const char* valore = std::getenv(variabile);
    if (valore == nullptr) return;
    char* fine = nullptr;
    const long n = std::strtol(valore, &fine, 10);
    in_poi.store(*fine == '+');
    prima.store(n);
  }

  bool attiva() const { return prima.load(std::memory_order_relaxed) > 0; }
  bool rifiuta(long richiesta) const {
    const long da = prima.load(std::memory_order_relaxed);
    return da > 0 && (richiesta == da || (in_poi.load(std::memory_order_relaxed) && richiesta > da));
  }
};

Soglia allocazioni_rifiutate;
Soglia aperture_rifiutate;
std::atomic<int> errore_apertura{ENOMEM};
std::atomic<long> richieste{0};
std::atomic<long> aperture{0};
const char* registro = nullptr;  // the log's name, or null

// Read before main, once the C library is ready; every request until then
// is served and not counted.
__attribute__((constructor)) void leggi_variabili() {
  const char* errore = std::getenv("MOTORE_ERRORE_APERTURA");
  if (errore != nullptr && std::strcmp(errore, "EMFILE") == 0) errore_apertura.store(EMFILE);
  if (errore != nullptr && std::strcmp(errore, "ENFILE") == 0) errore_apertura.store(ENFILE);
  registro = std::getenv("MOTORE_GUASTI_REGISTRO");
  aperture_rifiutate.leggi("MOTORE_RIFIUTA_APERTURA");
  allocazioni_rifiutate.leggi("MOTORE_RIFIUTA_ALLOCAZIONE");
}

// Appends the first `lunghezza` bytes of `riga` (snprintf's result into a
// buffer of `capienza` bytes, so cut to what it holds) to the log.
void registra(const char* riga, int lunghezza, std::size_t capienza) {
  if (registro == nullptr || lunghezza <= 0) return;
  // Past the wrapper: the log's own opening is not counted.
  const int fd = __real_open(registro, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::size_t n = std::min(static_cast<std::size_t>(lunghezza), capienza - 1);
  const ssize_t scritti = write(fd, riga, n);
  static_cast<void>(scritti);
  close(fd);
}

// The first refusal, in time, of the whole process: the one logged.
std::atomic<bool> prima_presa{false};
std::atomic<bool> prima_registrata{false};

// Whether this memory request is to be refused. The first refusal in time
// is logged, and no refusal is handed back before that line is written: a
// refusal on another thread that ends the process at once must not lose
// it. (With "n+", request n + 1 may be refused before request n.)
bool rifiuta_allocazione() {
  if (!allocazioni_rifiutate.attiva()) return false;
  const long questa = ++richieste;
  if (!allocazioni_rifiutate.rifiuta(questa)) return false;
  if (!prima_presa.exchange(true)) {
    char riga[64];
    const bool principale = gettid() == getpid();
    registra(riga,
             std::snprintf(riga, sizeof riga, "allocazione %ld %s\n", questa, principale ? "principale" : "secondario"),
             sizeof riga);
    prima_registrata.store(true);
  }
  while (!prima_registrata.load()) sched_yield();
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t byte) noexcept { return rifiuta_allocazione() ? nullptr : __libc_malloc(byte); }

void* calloc(std::size_t numero, std::size_t byte) noexcept {
  return rifiuta_allocazione() ? nullptr : __libc_calloc(numero, byte);
}

// Shrinking to nothing frees: no request to refuse.
void* realloc(void* p, std::size_t byte) noexcept {
  if (p != nullptr && byte == 0) return __libc_realloc(p, byte);
  return rifiuta_allocazione() ? nullptr : __libc_realloc(p, byte);
}

void free(void* p) noexcept { __libc_free(p); }

void* memalign(std::size_t allineamento, std::size_t byte) noexcept {
  return rifiuta_allocazione() ? nullptr : __libc_memalign(allineamento, byte);
}

void* aligned_alloc(std::size_t allineamento, std::size_t byte) noexcept {
  return rifiuta_allocazione() ? nullptr : __libc_memalign(allineamento, byte);
}

int posix_memalign(void** risultato, std::size_t allineamento, std::size_t byte) noexcept {
  // The alignment is checked first, as the C library does: no request.
  if (allineamento % sizeof(void*) != 0 || (allineamento & (allineamento - 1)) != 0 || allineamento == 0) {
    return EINVAL;
  }
  const int salvato = errno;
  if (rifiuta_allocazione()) {
    errno = salvato;
    return ENOMEM;
  }
  void* p = __libc_memalign(allineamento, byte);
  if (p == nullptr) {
    errno = salvato;
    return ENOMEM;
  }
  *risultato = p;
  return 0;
}

void* valloc(std::size_t byte) noexcept { return rifiuta_allocazione() ? nullptr : __libc_valloc(byte); }

void* pvalloc(std::size_t byte) noexcept { return rifiuta_allocazione() ? nullptr : __libc_pvalloc(byte); }

}  // extern "C"

// The index's regions, in place of the platform's: zero-filled blocks from
// the C library, each one request.
void* allocate_region(std::size_t bytes) {
  void* regione = std::calloc(bytes, 1);
  if (regione == nullptr) throw std::bad_alloc();
  return regione;
}

void free_region(void* region, std::size_t) { std::free(region); }

namespace {

// The platform layer's name for the mode that opens with `flag`.
const char* modo_di(int flag) {
  if ((flag & O_ACCMODE) == O_RDONLY) return "lettura";
  if ((flag & O_CREAT) != 0) return "creazione";
  return "aggiornamento";
}

}  // namespace

int __wrap_open(const char* nome, int flag, ...) {
  mode_t permessi = 0;
  if ((flag & O_CREAT) != 0) {
    va_list argomenti;
    va_start(argomenti, flag);
    permessi = va_arg(argomenti, mode_t);
    va_end(argomenti);
  }
  if ((flag & O_NOCTTY) == 0) {
    const long questa = ++aperture;
    if (aperture_rifiutate.rifiuta(questa)) {
      if (questa == aperture_rifiutate.prima.load()) {
        char riga[512];
        registra(riga, std::snprintf(riga, sizeof riga, "apertura %ld %s %s\n", questa, modo_di(flag), nome),
                 sizeof riga);
      }
      errno = errore_apertura.load();
      return -1;
    }
  }
  return __real_open(nome, flag, permessi);
}
