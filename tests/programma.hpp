// Runs the whole program as a user would: in a fresh directory of its own,
// in a new session without a controlling terminal, with pipes for standard
// input, output and error, and with a hard time limit so that no test hangs.
//
// The program to start is taken from the environment variable
// MOTORE_PROGRAMMA (a path), by default the motore_ricerca of this build.
// MOTORE_LANCIATORE, when set, is a launcher placed before it (for example
// "wine"), split at blanks. MOTORE_USCITA_CRLF=1 says that the program
// writes its standard output in text mode with CR LF line ends (a Windows
// executable): every line feed must then come as CR LF, and the harness
// gives it to the tests as a bare line feed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace programma {

// File name (relative to the run's directory) -> bytes.
using File = std::map<std::string, std::string>;

// The command line that starts the program: the launcher's words, if any,
// then the program's absolute path.
std::vector<std::string> comando();

// True when the program runs through a launcher (such as Wine), where a
// case that needs the program's own process (a terminal, signals) cannot work.
bool con_lanciatore();

// True when standard output's line ends are CR LF (MOTORE_USCITA_CRLF=1).
bool uscita_crlf();

// A fresh temporary directory, removed with everything in it at the end.
class Cartella {
 public:
  explicit Cartella(const File& file = {});
  Cartella(std::initializer_list<File::value_type> file) : Cartella(File(file)) {}
  ~Cartella();
  Cartella(const Cartella&) = delete;
  Cartella& operator=(const Cartella&) = delete;

  const std::filesystem::path& percorso() const { return percorso_; }
  std::filesystem::path operator/(const std::string& nome) const { return percorso_ / nome; }

  void scrivi(const std::string& nome, std::string_view contenuto) const;
  void crea_cartella(const std::string& nome) const;
  void collega(const std::string& nome, const std::filesystem::path& destinazione) const;  // symlink
  void collega_fisso(const std::string& nome, const std::string& esistente) const;          // hard link
  void crea_fifo(const std::string& nome) const;  // a named pipe: opening it waits for the other end
  void rimuovi(const std::string& nome) const;
  bool esiste(const std::string& nome) const;
  // The file's bytes, or nothing when it cannot be read as a file.
  std::optional<std::string> leggi(const std::string& nome) const;

 private:
  std::filesystem::path percorso_;
};

// How a run ended and what it wrote.
struct Esito {
  std::string uscita;  // standard output
  std::string errori;  // standard error
  bool uscito = false;  // ended by exit(); `stato` is its status
  int stato = -1;
  int segnale = 0;  // the signal that ended it, when not `uscito`
  bool scaduto = false;  // killed at the time limit
};

// Readable in a failure message: "exit 0", "signal 9", "timed out".
std::string descrivi(const Esito& esito);

struct Avvio {
  std::vector<std::string> argomenti;  // the program's command-line arguments
  std::string ingresso;  // bytes sent to standard input at the start
  bool chiudi_ingresso = true;  // close standard input once they are sent
  std::chrono::milliseconds limite{20000};  // hard limit for the whole run
  // When set, the child opens this terminal (a pty slave) after setsid(),
  // so it becomes its controlling terminal; the standard streams stay pipes.
  std::string terminale;
  // With `terminale`: the standard streams are the terminal too, so that
  // Wine gives the program a console; what it writes is read on the master.
  bool flussi_sul_terminale = false;
  // With `terminale`: standard error alone is the terminal, where a progress
  // line is drawn; input and output stay pipes.
  bool errori_sul_terminale = false;
  // In place of the program, this command, started as given (through PATH).
  std::vector<std::string> comando;
  // Variables set in the child's environment, as NAME=value.
  std::vector<std::string> ambiente;
  // When set, the program's address space is capped at this many bytes
  // (RLIMIT_AS), so that memory runs out where the test wants it to.
  std::optional<std::uint64_t> limite_indirizzi;
};

// A start that keeps standard input open, for a test that talks to the program.
inline Avvio interattivo(std::string ingresso = {}) {
  Avvio avvio;
  avvio.ingresso = std::move(ingresso);
  avvio.chiudi_ingresso = false;
  return avvio;
}

// A running program. Every wait is bounded by the run's time limit: past it
// the process group is killed and the test fails.
class Processo {
 public:
  Processo(const Cartella& cartella, Avvio avvio);
  ~Processo();  // kills the process group if still running
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until standard output holds `testo`; false if the program ended
  // or the time limit passed first.
  bool attendi_uscita(std::string_view testo);
  // Collects output for `durata`; true if the program is still running after it.
  bool vivo_dopo(std::chrono::milliseconds durata);

  void invia(std::string_view byte);
  void chiudi_ingresso();

  // What standard output and error hold so far.
  const std::string& uscita() const { return esito_.uscita; }
  const std::string& errori() const { return esito_.errori; }

  // Sends what is pending, waits for the end and collects the rest.
  // Standard input is closed only if the start or chiudi_ingresso() asked
  // for it, so a program that reads it when it should not runs into the
  // time limit.
  Esito concludi();

 private:
  // One round of I/O for at most `attesa`; returns false once nothing is left to do.
  bool gira(std::chrono::milliseconds attesa);
  void raccogli_stato(bool bloccante);
  bool scaduto();
  void uccidi();
  void ricevi(std::string& destinazione, bool& cr_sospeso, std::string_view byte);

  pid_t pid_ = -1;
  int ingresso_ = -1;
  int uscita_ = -1;
  int errori_ = -1;
  std::string da_inviare_;
  bool cr_sospeso_uscita_ = false;  // a CR LF pair may be cut between two reads
  bool cr_sospeso_errori_ = false;
  bool chiudi_dopo_invio_ = false;
  bool terminato_ = false;
  std::chrono::steady_clock::time_point scadenza_;
  Esito esito_;
};

// A page that is a FIFO: the program blocks opening it until the test opens
// the other end, so the test knows how far the program has gone and may
// change things before it lets the program read the page and go on.
class PausaSullaPagina {
 public:
  explicit PausaSullaPagina(const Cartella& cartella, std::string nome = "b.txt");
  ~PausaSullaPagina();
  PausaSullaPagina(const PausaSullaPagina&) = delete;
  PausaSullaPagina& operator=(const PausaSullaPagina&) = delete;

  // Waits until the program has opened the FIFO; false after `limite`.
  bool attendi(std::chrono::milliseconds limite = std::chrono::milliseconds(10000));
  // Gives the page its text and lets the program read it to its end.
  void rilascia(const std::string& testo);

 private:
  const Cartella& cartella_;
  std::string nome_;
  int fd_ = -1;
};

// Starts the program in `cartella`, gives it `ingresso` (closing standard
// input afterwards unless told otherwise) and returns how it ended.
Esito esegui(const Cartella& cartella, std::string_view ingresso = {}, bool chiudi_ingresso = true);

// Names a parametrized case after its `nome`.
struct PerNome {
  template <class Caso>
  std::string operator()(const testing::TestParamInfo<Caso>& caso) const {
    return caso.param.nome;
  }
};

}  // namespace programma

// The program's console texts, as the tests expect them byte for byte.
namespace programma::testi {
inline const std::string kPrompt = "Inserisci una parola da ricercare\n";
inline const std::string kChiusura = "\nPremi un tasto per uscire\n";
inline const std::string kElencoMancante = "Il file contenente l'elenco dei file non esiste\n";
inline const std::string kDizionarioMancante = "Non trovo il file dizionario.txt.\n";
inline const std::string kErroreApertura = "\nCi sono stati degli errori nell' aprire il file in scrittura\n";
inline const std::string kErroreChiusura = "\nCi sono stati degli errori nel chiudere il file in scrittura\n";
inline const std::string kElencoIlleggibile = "Non esiste il file\n";
// Memory ran out, on standard error: before the first page, while page n
// was being indexed, and after the build.
inline const std::string kMemoriaAllAvvio = "Memoria esaurita all'avvio\n";
inline std::string memoria_alla_pagina(std::int64_t pagina) {
  return "Memoria esaurita alla pagina " + std::to_string(pagina) + "\n";
}
inline const std::string kMemoriaNellaRicerca = "Memoria esaurita durante la ricerca\n";
// No descriptor was left to open the file, on standard error.
inline std::string descrittori_esauriti(const std::string& file) {
  return "Troppi file aperti: non posso aprire il file " + file + "\n";
}

// A failure's reason, on standard error: what failed (a file, or a
// standard stream's work) and the system's reason.
inline std::string causa(const std::string& oggetto, const std::string& ragione) {
  return "motore_ricerca: " + oggetto + ": " + ragione + "\n";
}
inline const std::string kInesistente = "file o cartella inesistente";
inline const std::string kDiscoPieno = "spazio esaurito sul dispositivo";
inline const std::string kPipeChiusa = "pipe chiusa dall'altro capo";
inline const std::string kLetturaIngresso = "lettura dello standard input";
inline const std::string kScritturaRisultati = "scrittura dei risultati";
// A directory where a file is read or written: POSIX says so (EISDIR); the
// Windows runtime refuses to open it (EACCES).
inline std::string ragione_cartella() {
  return con_lanciatore() ? "permesso negato" : "si tratta di una cartella";
}

inline std::string riga(const std::string& pagina, const std::string& parola) {
  return "Nella pagina " + pagina + " abbiamo " + parola + "\n";
}

inline std::string assente(const std::string& parola) {
  return "La parola \"" + parola + "\" non compare in nessuna pagina";
}

// What a complete run writes for `risultato` (its result lines or its
// not-found line).
inline std::string completo(const std::string& risultato) { return kPrompt + risultato + kChiusura; }
}  // namespace programma::testi
