// Linked into motore_ricerca_guasti only, never into the program that
// ships: memory and file openings that fail on request, so that a test can
// make each one of them fail in turn.
//
// MOTORE_RIFIUTA_ALLOCAZIONE=n refuses the n-th memory request of the
// process, counted over every form of the global operator new and the
// index's regions, on every thread; "n+" refuses it and every later one,
// as memory that has run out for good. MOTORE_RIFIUTA_APERTURA=n (or "n+")
// makes the n-th fopen fail with ENOMEM, as the C library's does when it
// cannot allocate the stream (the program is linked with --wrap=fopen,
// which sends its calls here). Every other request is served as usual.
// When MOTORE_GUASTI_REGISTRO names a file, the first refusal appends a
// line to it: "allocazione <n> principale|secondario" (the thread it
// struck) or "apertura <n> <mode> <name>".
//
// Nothing here may allocate through operator new, and what runs inside it
// allocates nothing at all: getenv, atomics, and write(2) on a stack buffer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "memoria.hpp"

extern "C" std::FILE* __real_fopen(const char* nome, const char* modo);
extern "C" std::FILE* __wrap_fopen(const char* nome, const char* modo);

namespace {

// Which requests of a kind to refuse: from the `prima`-th, and only that
// one unless `in_poi`. Nothing is refused when the variable is not set.
struct Soglia {
  long prima = 0;
  bool in_poi = false;

  bool rifiuta(long richiesta) const { return prima > 0 && (richiesta == prima || (in_poi && richiesta > prima)); }
};

Soglia soglia(const char* variabile) {
  Soglia s;
  const char* valore = std::getenv(variabile);
  if (valore == nullptr) return s;
  char* fine = nullptr;
  s.prima = std::strtol(valore, &fine, 10);
  s.in_poi = *fine == '+';
  return s;
}

std::atomic<long> richieste{0};
std::atomic<long> aperture{0};

// Appends the first `lunghezza` bytes of `riga` (snprintf's result into a
// buffer of `capienza` bytes, so cut to what it holds) to the log.
void registra(const char* riga, int lunghezza, std::size_t capienza) {
  const char* registro = std::getenv("MOTORE_GUASTI_REGISTRO");
  if (registro == nullptr || lunghezza <= 0) return;
  const int fd = open(registro, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::size_t n = std::min(static_cast<std::size_t>(lunghezza), capienza - 1);
  const ssize_t scritti = write(fd, riga, n);
  static_cast<void>(scritti);
  close(fd);
}

// Whether this memory request is to be refused; the first refusal is logged.
bool rifiuta_allocazione() {
  static const Soglia da_rifiutare = soglia("MOTORE_RIFIUTA_ALLOCAZIONE");
  const long questa = ++richieste;
  if (!da_rifiutare.rifiuta(questa)) return false;
  if (questa != da_rifiutare.prima) return true;
  char riga[64];
  const bool principale = gettid() == getpid();
  registra(riga,
           std::snprintf(riga, sizeof riga, "allocazione %ld %s\n", questa, principale ? "principale" : "secondario"),
           sizeof riga);
  return true;
}

void* prendi(std::size_t byte) {
  if (rifiuta_allocazione()) return nullptr;
  return std::malloc(byte == 0 ? 1 : byte);
}

void* prendi_allineati(std::size_t byte, std::align_val_t allineamento) {
  if (rifiuta_allocazione()) return nullptr;
  void* p = nullptr;
  const std::size_t a = std::max(static_cast<std::size_t>(allineamento), sizeof(void*));
  return posix_memalign(&p, a, byte == 0 ? 1 : byte) == 0 ? p : nullptr;
}

void* o_eccezione(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t byte) { return o_eccezione(prendi(byte)); }
void* operator new[](std::size_t byte) { return o_eccezione(prendi(byte)); }
void* operator new(std::size_t byte, const std::nothrow_t&) noexcept { return prendi(byte); }
void* operator new[](std::size_t byte, const std::nothrow_t&) noexcept { return prendi(byte); }
void* operator new(std::size_t byte, std::align_val_t a) { return o_eccezione(prendi_allineati(byte, a)); }
void* operator new[](std::size_t byte, std::align_val_t a) { return o_eccezione(prendi_allineati(byte, a)); }
void* operator new(std::size_t byte, std::align_val_t a, const std::nothrow_t&) noexcept {
  return prendi_allineati(byte, a);
}
void* operator new[](std::size_t byte, std::align_val_t a, const std::nothrow_t&) noexcept {
  return prendi_allineati(byte, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

// The index's regions, in place of the platform's: zero-filled blocks from
// the C library, which the sanitizers see whole.
void* allocate_region(std::size_t bytes) {
  if (rifiuta_allocazione()) throw std::bad_alloc();
  void* regione = std::calloc(bytes, 1);
  if (regione == nullptr) throw std::bad_alloc();
  return regione;
}

// Blocks from the C library are committed as they are written.
bool prepare_region(void*, std::size_t) { return false; }

void free_region(void* region, std::size_t) { std::free(region); }

std::FILE* __wrap_fopen(const char* nome, const char* modo) {
  static const Soglia da_rifiutare = soglia("MOTORE_RIFIUTA_APERTURA");
  const long questa = ++aperture;
  if (da_rifiutare.rifiuta(questa)) {
    if (questa == da_rifiutare.prima) {
      char riga[512];
      registra(riga, std::snprintf(riga, sizeof riga, "apertura %ld %s %s\n", questa, modo, nome), sizeof riga);
    }
    errno = ENOMEM;
    return nullptr;
  }
  return __real_fopen(nome, modo);
}
