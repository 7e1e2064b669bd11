// Starts the program with standard streams that the pipe harness cannot
// give (a closed pipe, /dev/full, a directory, plain files) and reports the
// peak memory of that one process (through picco_memoria). Same program,
// launcher, new session and time limit as the harness.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "programma.hpp"

namespace avvio_grezzo {

// The descriptors the program gets as its standard input, output and error.
struct Flussi {
  int ingresso;
  int uscita;
  int errori;
};

struct Fine {
  bool uscito = false;  // ended by exit(); `stato` is its status
  int stato = -1;
  int segnale = 0;       // the signal that ended it, when not `uscito`
  bool scaduto = false;  // killed at the time limit
  long picco_kib = 0;    // peak resident memory of the process
};

// "exit 1", "signal 13", "timed out".
std::string descrivi(const Fine& fine);

Fine esegui(const programma::Cartella& cartella, Flussi flussi,
            std::chrono::milliseconds limite = std::chrono::milliseconds(60000));

// A run with standard input from `ingresso` and standard output and error
// into files; their bytes come back in `uscita` and `errori`.
struct Risultato {
  Fine fine;
  std::string uscita;
  std::string errori;
};
Risultato esegui_su_file(const programma::Cartella& cartella, const std::string& ingresso,
                         std::chrono::milliseconds limite = std::chrono::milliseconds(60000));

}  // namespace avvio_grezzo
