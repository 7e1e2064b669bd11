// motore_ricerca: the driver. Builds the word index of every page named in
// "elenco.txt", then asks for one word and lists the pages that hold it,
// newest page first, and waits for a key.
//
// Standard output carries the program's texts byte for byte and is flushed
// before every read of standard input and before the key wait. A run that
// ends on a failure, or whose output could not all be written, exits with
// status 1; a complete run exits with status 0. Memory that runs out ends
// the run with one line on standard error that says where it struck, and so
// does a file that cannot be opened for lack of descriptors, naming it.
//
// The command line (leggi_opzioni): -h/--help and -V/--version answer and
// end the run before any file is touched, --senza-attesa leaves out the key
// waits, and an unknown option ends the run with status 2 and one line on
// standard error, touching no file either. Every other argument is ignored.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"
#include "arresto.hpp"
#include "indice.hpp"
#include "indicizzazione.hpp"
#include "lettori_parole.hpp"

namespace {

void scrivi(std::string_view testo) { std::fwrite(testo.data(), 1, testo.size(), stdout); }

void scrivi_riga(std::string_view testo) {
  scrivi(testo);
  scrivi("\n");
}

// A progress line on standard error for a long build, drawn only on a
// terminal and only once the build has lasted half a second. A build that
// fails erases it too, so that a message on standard error starts a line.
class Progresso {
 public:
  Progresso() = default;
  Progresso(const Progresso&) = delete;
  Progresso& operator=(const Progresso&) = delete;
  ~Progresso() {
    cancella();
    riga_aperta_su_errore(false);
  }

  void aggiorna(std::int64_t pagina, std::int64_t totale) {
    if (!attivo_) return;
    const auto adesso = Orologio::now();
    if (adesso - prossimo_ < Orologio::duration::zero()) return;
    prossimo_ = adesso + std::chrono::milliseconds(250);
    // Marked before it is drawn: an interruption ends the line it leaves.
    if (larghezza_ == 0) riga_aperta_su_errore(true);
    const int scritti = std::fprintf(stderr, "\rIndicizzazione: %lld/%lld pagine", static_cast<long long>(pagina),
                                     static_cast<long long>(totale));
    if (scritti - 1 > larghezza_) larghezza_ = scritti - 1;
    std::fflush(stderr);
  }

  // Also from the thread that ends a failed build (see esegui).
  void cancella() {
    const int larghezza = larghezza_.exchange(0);
    if (larghezza <= 0) return;
    std::fprintf(stderr, "\r%*s\r", larghezza, "");
    std::fflush(stderr);
  }

 private:
  using Orologio = std::chrono::steady_clock;
  bool attivo_ = standard_error_is_terminal();
  Orologio::time_point prossimo_ = Orologio::now() + std::chrono::milliseconds(500);
  std::atomic<int> larghezza_{0};  // of the longest line drawn, without its carriage return
};

// The query: one word from standard input, its result lines or the
// not-found line.
void interroga(const Indice& indice, const NomiIndicizzati& nomi) {
  scrivi_riga("Inserisci una parola da ricercare");
  std::fflush(stdout);
  const std::optional<std::string> parolaric = leggi_parola(stdin);
  if (!parolaric) return;

  // The names are taken from the page list as it is now, read once; a page
  // it no longer reaches keeps the name it was indexed under.
  std::optional<std::vector<std::string>> elenco_attuale;
  bool elenco_letto = false;
  const NomePagina nome = [&](std::int64_t pagina) -> std::string_view {
    if (!elenco_letto) {
      elenco_attuale = parole_file(kElenco);
      elenco_letto = true;
    }
    const auto posizione = static_cast<std::size_t>(pagina - 1);
    if (elenco_attuale && posizione < elenco_attuale->size()) return (*elenco_attuale)[posizione];
    return nomi[posizione];
  };

  std::string risultato;
  ricercaContatto(indice.catena(static_cast<std::size_t>(sum_of_ascii(*parolaric))), *parolaric, nome, risultato);
  scrivi(risultato);
}

// The words of the closing text, which the key wait also shows on the
// console itself when standard output goes elsewhere.
constexpr std::string_view kAvvisoTasto = "Premi un tasto per uscire";

void attendi_tasto(bool attesa) {
  if (attesa) console_key_wait(kAvvisoTasto);
}

void concludi(Seguito seguito, bool attesa) {
  std::fflush(stdout);
  switch (seguito) {
    case Seguito::nessuno:
      break;
    case Seguito::leggi_carattere:
      std::getc(stdin);
      break;
    case Seguito::attesa_tasto:
      attendi_tasto(attesa);
      break;
  }
}

#define MOTORE_USO "motore_ricerca [--senza-attesa] [-h | --help | -V | --version]"

constexpr std::string_view kAiuto =
    "Uso: " MOTORE_USO "\n"
    "\n"
    "Cerca una parola nelle pagine di testo elencate in elenco.txt.\n"
    "\n"
    "Legge dalla cartella in cui viene avviato:\n"
    "  elenco.txt      i nomi dei file delle pagine, separati da spazi o da a capo\n"
    "  dizionario.txt  le parole da non indicizzare (deve esistere, anche vuoto)\n"
    "  le pagine       file di testo in Windows-1252, con i nomi dati dall'elenco\n"
    "Poi legge una parola dallo standard input e scrive sullo standard output\n"
    "una riga per ogni pagina che la contiene, dall'ultima pagina elencata alla\n"
    "prima, oppure una riga che dice che nessuna pagina la contiene. Infine\n"
    "attende un tasto sul terminale, non sullo standard input; senza terminale\n"
    "non attende. Quando lo standard output non va al terminale (una pipe, un\n"
    "file), sul terminale compare anche \"Premi un tasto per uscire\".\n"
    "\n"
    "Scrive un solo file, sito.txt, nella stessa cartella: alla fine contiene il\n"
    "testo dell'ultima pagina.\n"
    "\n"
    "Stato di uscita:\n"
    "  0  ricerca completata, anche quando nessuna pagina contiene la parola\n"
    "  1  un file mancante o illeggibile (il messaggio dice quale), un errore\n"
    "     nello scrivere sito.txt, uno standard output non scrivibile, o la\n"
    "     memoria esaurita (una riga sullo standard error dice a quale pagina)\n"
    "  2  un'opzione sconosciuta (una riga sullo standard error); nessun file\n"
    "     viene letto o scritto\n"
    "\n"
    "Opzioni:\n"
    "  --senza-attesa  non attende alcun tasto, per l'uso negli script; tutto il\n"
    "                  resto resta uguale\n"
    "  -h, --help      mostra questo aiuto ed esce\n"
    "  -V, --version   mostra la versione ed esce\n"
    "Tra --help e --version vale quella data per prima. Un'opzione sconosciuta,\n"
    "in qualunque posizione, fa uscire con stato 2. Dopo \"--\" nessun argomento\n"
    "conta come opzione. Ogni altro argomento viene ignorato.\n";

constexpr std::string_view kVersione = "motore_ricerca " MOTORE_VERSIONE "\n";

// What the command line asks for.
struct Opzioni {
  std::optional<std::string_view> testo;  // the help or the version, in place of a run
  bool attesa = true;                     // the key waits, left out by --senza-attesa
  std::optional<std::string_view> sconosciuta;  // the first unknown option
};

// An option is an argument that starts with '-', but for "-" alone, and
// none after "--". The first of --help and --version decides the text; an
// unknown option anywhere makes the command line wrong, whatever else it
// holds, as with the usual tools.
Opzioni leggi_opzioni(int argc, char* argv[]) {
  Opzioni opzioni;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argomento = argv[i];
    if (argomento == "--") break;
    if (argomento.size() < 2 || argomento.front() != '-') continue;
    if (argomento == "-h" || argomento == "--help") {
      if (!opzioni.testo) opzioni.testo = kAiuto;
    } else if (argomento == "-V" || argomento == "--version") {
      if (!opzioni.testo) opzioni.testo = kVersione;
    } else if (argomento == "--senza-attesa") {
      opzioni.attesa = false;
    } else if (!opzioni.sconosciuta) {
      opzioni.sconosciuta = argomento;
    }
  }
  return opzioni;
}

// The one line on standard error for an unknown option. Its control bytes
// are shown as '?', so that the line stays one line on any terminal.
void segnala_opzione(std::string_view opzione) {
  std::string riga = "motore_ricerca: opzione sconosciuta ";
  for (const char c : opzione) {
    const auto byte = static_cast<unsigned char>(c);
    riga += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  riga += "; uso: " MOTORE_USO "\n";
  std::fwrite(riga.data(), 1, riga.size(), stderr);
  std::fflush(stderr);
}

// The one line on standard error for memory that ran out. Written straight
// to the unbuffered stream from constant texts and a number: it needs no
// memory, which may still be short.
void segnala(const MemoriaEsaurita& esaurita) {
  switch (esaurita.pagina()) {
    case MemoriaEsaurita::kAvvio:
      std::fputs("Memoria esaurita all'avvio\n", stderr);
      break;
    case MemoriaEsaurita::kRicerca:
      std::fputs("Memoria esaurita durante la ricerca\n", stderr);
      break;
    default:
      std::fprintf(stderr, "Memoria esaurita alla pagina %lld\n", static_cast<long long>(esaurita.pagina()));
  }
}

// A run whose texts did not all reach standard output (a closed pipe, a
// full disk) has failed, whatever else went right.
bool uscita_completa() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

// Writes the report of the failure that ended the run and does its
// follow-up; returns the exit status.
int riferisci(std::exception_ptr errore, bool attesa) {
  try {
    std::rethrow_exception(errore);
  } catch (const Arresto& arresto) {
    if (arresto.canale == Canale::errori) {
      std::fflush(stdout);
      std::fwrite(arresto.messaggio.data(), 1, arresto.messaggio.size(), stderr);
    } else {
      scrivi(arresto.messaggio);
    }
    concludi(arresto.seguito, attesa);
  } catch (const MemoriaEsaurita& esaurita) {
    std::fflush(stdout);
    segnala(esaurita);
  } catch (const std::bad_alloc&) {
    // Outside the page loop and the query only the start allocates.
    std::fflush(stdout);
    segnala(MemoriaEsaurita(MemoriaEsaurita::kAvvio));
  }
  return 1;
}

int esegui(bool attesa) {
  Indice indice;
  NomiIndicizzati nomi;
  {
    // Erased when the build ends, on a failure too.
    Progresso progresso;
    OpzioniIndicizzazione opzioni;
    // A failure on the index's threads, once certain to be the earliest,
    // ends the run from there, even while the page loop waits on a file.
    opzioni.filiera.fine = [&progresso, attesa](std::exception_ptr errore) {
      progresso.cancella();
      const int stato = riferisci(errore, attesa);
      termina_subito(uscita_completa() ? stato : 1);
    };
    nomi = costruisci_indice(
        indice, opzioni, [&](std::int64_t pagina, std::int64_t pagine) { progresso.aggiorna(pagina, pagine); });
  }
  alla_pagina(MemoriaEsaurita::kRicerca, [&] { interroga(indice, nomi); });
  scrivi("\n");
  scrivi_riga(kAvvisoTasto);
  std::fflush(stdout);
  attendi_tasto(attesa);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  prepara_flussi_standard();
  ignore_broken_pipe();
  const Opzioni opzioni = leggi_opzioni(argc, argv);
  if (opzioni.sconosciuta) {
    segnala_opzione(*opzioni.sconosciuta);
    return 2;
  }
  if (opzioni.testo) {
    scrivi(*opzioni.testo);
    return uscita_completa() ? 0 : 1;
  }
  int stato = 1;
  try {
    stato = esegui(opzioni.attesa);
  } catch (const Arresto&) {
    stato = riferisci(std::current_exception(), opzioni.attesa);
  } catch (const std::bad_alloc&) {
    stato = riferisci(std::current_exception(), opzioni.attesa);
  }
  return uscita_completa() ? stato : 1;
}
