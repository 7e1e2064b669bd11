// How a failure ends the run, and the names of the three files that the run
// works on in its working directory.
//
// A failure that ends the run is thrown as an `Arresto` from where it is met;
// the driver writes its message, then, when the failure has one, the
// system's reason on standard error (causa.hpp), does its follow-up and
// exits with status 1.
// A file that cannot be opened for lack of descriptors is one of them.
// Memory that runs out, anywhere, is a std::bad_alloc; on its way out it
// becomes a `MemoriaEsaurita`, which knows at which page it struck, and the
// driver reports it on standard error and exits with status 1.
// Plain values and constants: any thread may use them.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "causa.hpp"

// What the program does after writing a failure message, before it exits.
enum class Seguito {
  nessuno,          // exit at once
  leggi_carattere,  // read one character from standard input
  attesa_tasto,     // the console key wait
};

// Where a failure's message goes.
enum class Canale {
  uscita,  // standard output, with the program's other texts
  errori,  // standard error, as a failure of the machine rather than of the files
};

// A failure that ends the run: `messaggio` goes to `canale` as it is, and
// `causa`, the file and the errno value taken where the call failed, to
// standard error.
struct Arresto {
  std::string messaggio;
  Seguito seguito;
  Canale canale = Canale::uscita;
  std::optional<Causa> causa = std::nullopt;
};

// The system had no descriptor left to open `file_name` (EMFILE, ENFILE):
// the file may well be there, and taking it for a missing one would be
// false. The run ends at once, with the message on standard error.
inline Arresto arresto_descrittori(const std::string& file_name) {
  return Arresto{"Troppi file aperti: non posso aprire il file " + file_name + "\n", Seguito::nessuno, Canale::errori};
}

// Memory ran out while page `pagina()` was being indexed (0: before the
// first page; kRicerca: after the build). It carries a number, not a text,
// so that reporting it needs no memory.
class MemoriaEsaurita : public std::bad_alloc {
 public:
  static constexpr std::int64_t kAvvio = 0;
  static constexpr std::int64_t kRicerca = -1;

  explicit MemoriaEsaurita(std::int64_t pagina) noexcept : pagina_(pagina) {}
  std::int64_t pagina() const noexcept { return pagina_; }
  const char* what() const noexcept override { return "MemoriaEsaurita"; }

 private:
  std::int64_t pagina_;
};

// Returns what `lavoro()` returns. A std::bad_alloc out of it that does not
// know its page yet comes out as MemoriaEsaurita at `pagina`, read as the
// exception passes, so that it may be the counter of the page in hand.
template <typename Lavoro>
decltype(auto) alla_pagina(const std::int64_t& pagina, Lavoro&& lavoro) {
  try {
    return lavoro();
  } catch (const MemoriaEsaurita&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw MemoriaEsaurita(pagina);
  }
}

inline constexpr const char* kElenco = "elenco.txt";
inline constexpr const char* kDizionario = "dizionario.txt";
inline constexpr const char* kSito = "sito.txt";
