// The system's reason for a failure, in Italian, on one line of standard
// error beside the program's own text: which file (or which standard
// stream) and why, from the errno value taken where the call failed, as in
// "motore_ricerca: sito.txt: permesso negato".
//
// The texts are the program's own, plain ASCII, whatever the C library's
// locale holds, so a line reads alike on every console; the Windows
// runtime's errno values are the same names and get the same texts.
// No state: any thread may call these.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// What failed and why: errno wrapped with the name of what it was about.
struct Causa {
  std::string oggetto;  // the file's name, or the stream's work ("scrittura dei risultati")
  int errore = 0;       // the errno value; 0 when the system gave none
};

// The two standard streams, as the line names them.
inline constexpr std::string_view kScritturaRisultati = "scrittura dei risultati";
inline constexpr std::string_view kLetturaIngresso = "lettura dello standard input";

// The Italian text of errno value `errore`; null for a value it does not
// know (the line then gives the number).
const char* ragione(int errore);

// Writes "motore_ricerca: <oggetto>: <reason>\n" to `flusso`, a control byte
// of `oggetto` shown as '?' so that the line stays one line. Allocates
// nothing: it may report memory that is short.
void scrivi_causa(std::FILE* flusso, std::string_view oggetto, int errore);
inline void scrivi_causa(std::FILE* flusso, const Causa& causa) { scrivi_causa(flusso, causa.oggetto, causa.errore); }
