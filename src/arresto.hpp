// How a failure ends the run, and the names of the three files that the run
// works on in its working directory.
//
// A failure that ends the run is thrown as an `Arresto` from where it is met;
// the driver writes its message, does its follow-up and exits with status 1.
// Plain values and constants: any thread may use them.
#pragma once

#include <string>

// What the program does after writing a failure message, before it exits.
enum class Seguito {
  nessuno,          // exit at once
  leggi_carattere,  // read one character from standard input
  attesa_tasto,     // the console key wait
};

// A failure that ends the run: `messaggio` goes to standard output as it is.
struct Arresto {
  std::string messaggio;
  Seguito seguito;
};

inline constexpr const char* kElenco = "elenco.txt";
inline constexpr const char* kDizionario = "dizionario.txt";
inline constexpr const char* kSito = "sito.txt";
