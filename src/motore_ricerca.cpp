// motore_ricerca: the driver. Builds the word index of every page named in
// "elenco.txt", then asks for one word and lists the pages that hold it,
// newest page first, and waits for a key.
//
// Standard output carries the program's texts byte for byte and is flushed
// before every read of standard input and before the key wait. A run that
// ends on a failure, or whose output could not all be written, exits with
// status 1; a complete run exits with status 0. Beside a failure's text,
// standard error gets one line with the file and the system's reason
// (causa.hpp), and so does standard input that cannot be read or standard
// output that cannot be written. Memory that runs out ends the run with one
// line on standard error that says where it struck, and so does a file that
// cannot be opened for lack of descriptors, naming it.
//
// The command line (leggi_opzioni): -h/--help and -V/--version answer and
// end the run before any file is touched, --senza-attesa leaves out the key
// waits, --utf8 reads the folder as UTF-8, -i/--ignora-maiuscole finds the
// word in any case, -p/--parola gives the word in place of standard input,
// and an unknown option or a -p without its word ends the run with status 2
// and one line on standard error, touching no file either. Every other
// argument is ignored.
#include <algorithm>
#include <atomic>
#include <cerrno>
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
#include "causa.hpp"
#include "classi_byte.hpp"
#include "codifica.hpp"
#include "indice.hpp"
#include "indicizzazione.hpp"
#include "lettori_parole.hpp"
#include "ricerca_maiuscole.hpp"
#include "uscita.hpp"

namespace {

void scrivi(std::string_view testo) { scrivi_uscita(testo); }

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

// The words of the closing text, which the key wait also shows on the
// console itself when standard output goes elsewhere.
constexpr std::string_view kAvvisoTasto = "Premi un tasto per uscire";

// What the command line asks of a run: the word and how it is searched,
// and what follows the end.
struct Corsa {
  bool attesa = true;  // the key waits, left out by --senza-attesa
  Codifica codifica = Codifica::windows_1252;
  bool ignora_maiuscole = false;
  // The argument of -p: the word is then its first word, standard input is
  // never read and no prompt is written.
  std::optional<std::string_view> parola;
};

// The first word of `argomento` by the word rule, as standard input would
// give it; nothing when it holds none.
std::optional<std::string> prima_parola(std::string_view argomento) {
  std::optional<std::string> parola;
  per_ogni_parola(argomento, [&](std::string_view trovata) {
    parola.emplace(trovata);
    return false;
  });
  return parola;
}

// The query: one word from standard input or the command line, its result
// lines or the not-found line, all in `risultato`.
void interroga(const Indice& indice, const NomiIndicizzati& nomi, const Corsa& corsa, std::string& risultato) {
  std::optional<std::string> parolaric;
  if (corsa.parola) {
    parolaric = prima_parola(*corsa.parola);
  } else {
    scrivi_riga("Inserisci una parola da ricercare");
    svuota_uscita();
    parolaric = leggi_parola(stdin);
    // Standard input that fails to be read is no end of input: the run
    // ends as it would, closing text and key wait, with the reason and
    // status 1.
    const int errore = errno;
    if (!parolaric && std::ferror(stdin) != 0) {
      throw Arresto{"\n" + std::string(kAvvisoTasto) + "\n", Seguito::attesa_tasto, Canale::uscita,
                    Causa{std::string(kLetturaIngresso), errore}};
    }
  }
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

  if (corsa.ignora_maiuscole) {
    ricerca_senza_maiuscole(indice, *parolaric, corsa.codifica, nome, risultato);
  } else {
    ricercaContatto(indice.catena(static_cast<std::size_t>(sum_of_ascii(*parolaric))), *parolaric, nome, risultato);
  }
}

void attendi_tasto(bool attesa) {
  if (attesa) console_key_wait(kAvvisoTasto);
}

void segui(Seguito seguito, const Corsa& corsa) {
  svuota_uscita();
  switch (seguito) {
    case Seguito::nessuno:
      break;
    case Seguito::leggi_carattere: {
      // With the word on the command line, standard input is never read.
      if (corsa.parola) break;
      // Whatever it gives, the run ends; a read that fails says why.
      const int carattere = std::getc(stdin);
      const int errore = errno;
      if (carattere == EOF && std::ferror(stdin) != 0) scrivi_causa(stderr, kLetturaIngresso, errore);
      break;
    }
    case Seguito::attesa_tasto:
      attendi_tasto(corsa.attesa);
      break;
  }
}

#define MOTORE_USO                                                                             \
  "motore_ricerca [--senza-attesa] [--utf8] [-i | --ignora-maiuscole] [-p PAROLA | --parola PAROLA]" \
  " [-h | --help | -V | --version]"

constexpr std::string_view kAiuto =
    "Uso: " MOTORE_USO "\n"
    "\n"
    "Cerca una parola nelle pagine di testo elencate in elenco.txt.\n"
    "\n"
    "Legge dalla cartella in cui viene avviato:\n"
    "  elenco.txt      i nomi dei file delle pagine, separati da spazi o da a capo\n"
    "  dizionario.txt  le parole da non indicizzare (deve esistere, anche vuoto)\n"
    "  le pagine       file di testo in Windows-1252, con i nomi dati dall'elenco\n"
    "                  (in UTF-8 con --utf8)\n"
    "Poi legge una parola dallo standard input (o la prende da -p) e scrive sullo\n"
    "standard output una riga per ogni pagina che la contiene, dall'ultima\n"
    "pagina elencata alla prima, oppure una riga che dice che nessuna pagina la\n"
    "contiene. Infine attende un tasto sul terminale, non sullo standard input;\n"
    "senza terminale non attende. Quando lo standard output non va al terminale\n"
    "(una pipe, un file), sul terminale compare anche\n"
    "\"Premi un tasto per uscire\".\n"
    "\n"
    "Scrive un solo file, sito.txt, nella stessa cartella: alla fine contiene il\n"
    "testo dell'ultima pagina.\n"
    "\n"
    "Stato di uscita:\n"
    "  0  ricerca completata, anche quando nessuna pagina contiene la parola o\n"
    "     lo standard input finisce prima di una parola\n"
    "  1  un file mancante o illeggibile, un errore nello scrivere sito.txt,\n"
    "     uno standard input illeggibile o uno standard output non scrivibile:\n"
    "     una riga sullo standard error dice quale e per quale motivo, come\n"
    "     \"motore_ricerca: sito.txt: permesso negato\"; oppure un file che non\n"
    "     si apre per mancanza di descrittori, o la memoria esaurita: una riga\n"
    "     sullo standard error dice quale file o a quale pagina\n"
    "  2  un'opzione sconosciuta o -p senza la sua parola (una riga sullo\n"
    "     standard error); nessun file viene letto o scritto\n"
    "\n"
    "Opzioni:\n"
    "  --senza-attesa  non attende alcun tasto, per l'uso negli script; tutto il\n"
    "                  resto resta uguale\n"
    "  --utf8          pagine, elenco, dizionario e parola in UTF-8: le virgolette\n"
    "                  caporali e l'apostrofo tipografico in UTF-8 dividono le parole\n"
    "  -i, --ignora-maiuscole\n"
    "                  trova la parola scritta in maiuscolo o in minuscolo (anche\n"
    "                  le lettere accentate); una riga per pagina\n"
    "  -p, --parola PAROLA\n"
    "                  cerca PAROLA (anche --parola=PAROLA): niente domanda, lo\n"
    "                  standard input non viene letto; con --senza-attesa manca\n"
    "                  anche \"Premi un tasto per uscire\"\n"
    "  -h, --help      mostra questo aiuto ed esce\n"
    "  -V, --version   mostra la versione ed esce\n"
    "Tra --help e --version vale quella data per prima. Un'opzione sconosciuta,\n"
    "in qualunque posizione, fa uscire con stato 2. Dopo \"--\" nessun argomento\n"
    "conta come opzione. Ogni altro argomento viene ignorato.\n";

constexpr std::string_view kVersione = "motore_ricerca " MOTORE_VERSIONE "\n";

// What the command line asks for.
struct Opzioni {
  std::optional<std::string_view> testo;  // the help or the version, in place of a run
  Corsa corsa;
  // What is wrong with the command line, the first thing found: an unknown
  // option, or the option whose word is missing.
  std::optional<std::string_view> sconosciuta;
  std::optional<std::string_view> senza_parola;
};

// An option is an argument that starts with '-', but for "-" alone, and
// none after "--"; the argument after -p or --parola is its word, whatever
// it holds. The first of --help and --version decides the text; an unknown
// option anywhere makes the command line wrong, whatever else it holds, as
// with the usual tools.
Opzioni leggi_opzioni(const std::vector<std::string_view>& argomenti) {
  Opzioni opzioni;
  const auto sbagliata = [&] { return opzioni.sconosciuta || opzioni.senza_parola; };
  constexpr std::string_view kParolaUguale = "--parola=";
  for (std::size_t i = 0; i < argomenti.size(); ++i) {
    const std::string_view argomento = argomenti[i];
    if (argomento == "--") break;
    if (argomento.size() < 2 || argomento.front() != '-') continue;
    if (argomento == "-h" || argomento == "--help") {
      if (!opzioni.testo) opzioni.testo = kAiuto;
    } else if (argomento == "-V" || argomento == "--version") {
      if (!opzioni.testo) opzioni.testo = kVersione;
    } else if (argomento == "--senza-attesa") {
      opzioni.corsa.attesa = false;
    } else if (argomento == "--utf8") {
      opzioni.corsa.codifica = Codifica::utf8;
    } else if (argomento == "-i" || argomento == "--ignora-maiuscole") {
      opzioni.corsa.ignora_maiuscole = true;
    } else if (argomento == "-p" || argomento == "--parola") {
      if (i + 1 < argomenti.size()) {
        opzioni.corsa.parola = argomenti[++i];
      } else if (!sbagliata()) {
        opzioni.senza_parola = argomento;
      }
    } else if (argomento.substr(0, kParolaUguale.size()) == kParolaUguale) {
      opzioni.corsa.parola = argomento.substr(kParolaUguale.size());
    } else if (!sbagliata()) {
      opzioni.sconosciuta = argomento;
    }
  }
  return opzioni;
}

// The one line on standard error for a command line that is wrong:
// `motivo`, then the option. Its control bytes are shown as '?', so that the
// line stays one line on any terminal.
void segnala_opzione(std::string_view motivo, std::string_view opzione) {
  std::string riga = "motore_ricerca: ";
  riga += motivo;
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

// The exit status of a run that would end with `stato`: a run whose texts
// did not all reach standard output (a closed pipe, a full disk) has failed,
// whatever else went right, and standard error says why.
int stato_con_uscita(int stato) {
  if (svuota_uscita()) return stato;
  scrivi_causa(stderr, kScritturaRisultati, errore_uscita());
  return 1;
}

// Writes the report of the failure that ended the run and does its
// follow-up; returns the exit status.
int riferisci(std::exception_ptr errore, const Corsa& corsa) {
  try {
    std::rethrow_exception(errore);
  } catch (const Arresto& arresto) {
    if (arresto.canale == Canale::errori) {
      svuota_uscita();
      std::fwrite(arresto.messaggio.data(), 1, arresto.messaggio.size(), stderr);
    } else {
      scrivi(arresto.messaggio);
    }
    // The reason after the text, before any wait: on a terminal the two
    // are read together.
    if (arresto.causa) {
      svuota_uscita();
      scrivi_causa(stderr, *arresto.causa);
    }
    segui(arresto.seguito, corsa);
  } catch (const MemoriaEsaurita& esaurita) {
    svuota_uscita();
    segnala(esaurita);
  } catch (const std::bad_alloc&) {
    // Outside the page loop and the query only the start allocates.
    svuota_uscita();
    segnala(MemoriaEsaurita(MemoriaEsaurita::kAvvio));
  }
  return 1;
}

int esegui(const Corsa& corsa) {
  Indice indice;
  NomiIndicizzati nomi;
  {
    // Erased when the build ends, on a failure too.
    Progresso progresso;
    OpzioniFiliera opzioni;
    opzioni.codifica = corsa.codifica;
    // A failure on the index's threads, once certain to be the earliest,
    // ends the run from there, even while the page loop waits on a file.
    opzioni.fine = [&progresso, &corsa](std::exception_ptr errore) {
      progresso.cancella();
      const int stato = riferisci(errore, corsa);
      termina_subito(stato_con_uscita(stato));
    };
    nomi = costruisci_indice(
        indice, opzioni, [&](std::int64_t pagina, std::int64_t pagine) { progresso.aggiorna(pagina, pagine); });
  }
  std::string risultato;
  alla_pagina(MemoriaEsaurita::kRicerca, [&] { interroga(indice, nomi, corsa, risultato); });
  scrivi(risultato);
  if (corsa.parola && !corsa.attesa) {
    // Nothing waits, so there is no closing text: only the not-found line,
    // which has no line break, gets one.
    if (!risultato.empty() && risultato.back() != '\n') scrivi("\n");
    return 0;
  }
  scrivi("\n");
  scrivi_riga(kAvvisoTasto);
  svuota_uscita();
  attendi_tasto(corsa.attesa);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Read first, with no output: the console's character set follows --utf8.
  std::vector<std::string_view> argomenti(argv + std::min(argc, 1), argv + argc);
  Opzioni opzioni = leggi_opzioni(argomenti);
  // A UTF-8 folder wants the word in UTF-8: the same command line, read
  // again as such.
  const std::vector<std::string> in_utf8 =
      opzioni.corsa.codifica == Codifica::utf8 ? argomenti_utf8(argc, argv) : std::vector<std::string>{};
  if (!in_utf8.empty()) {
    argomenti.assign(in_utf8.begin(), in_utf8.end());
    opzioni = leggi_opzioni(argomenti);
  }
  prepara_flussi_standard(opzioni.corsa.codifica);
  ignore_broken_pipe();
  if (opzioni.sconosciuta) {
    segnala_opzione("opzione sconosciuta ", *opzioni.sconosciuta);
    return 2;
  }
  if (opzioni.senza_parola) {
    segnala_opzione("manca la parola dopo ", *opzioni.senza_parola);
    return 2;
  }
  if (opzioni.testo) {
    scrivi(*opzioni.testo);
    return stato_con_uscita(0);
  }
  int stato = 1;
  try {
    stato = esegui(opzioni.corsa);
  } catch (const Arresto&) {
    stato = riferisci(std::current_exception(), opzioni.corsa);
  } catch (const std::bad_alloc&) {
    stato = riferisci(std::current_exception(), opzioni.corsa);
  }
  return stato_con_uscita(stato);
}
