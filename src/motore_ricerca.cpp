// motore_ricerca: the driver. Builds the word index of every page named in
// "elenco.txt", then asks for one word and lists the pages that hold it,
// newest page first, and waits for a key.
//
// Standard output carries the program's texts byte for byte and is flushed
// before every read of standard input and before the key wait. A run that
// ends on a failure, or whose output could not all be written, exits with
// status 1; a complete run exits with status 0.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"
#include "indicizzazione.hpp"
#include "libre.hpp"

namespace {

void scrivi(std::string_view testo) { std::fwrite(testo.data(), 1, testo.size(), stdout); }

void scrivi_riga(std::string_view testo) {
  scrivi(testo);
  scrivi("\n");
}

// A progress line on standard error for a long build, drawn only on a
// terminal and only once the build has lasted half a second.
class Progresso {
 public:
  void aggiorna(std::int64_t pagina, std::int64_t totale) {
    if (!attivo_) return;
    const auto adesso = Orologio::now();
    if (adesso - prossimo_ < Orologio::duration::zero()) return;
    prossimo_ = adesso + std::chrono::milliseconds(250);
    const int scritti = std::fprintf(stderr, "\rIndicizzazione: %lld/%lld pagine", static_cast<long long>(pagina),
                                     static_cast<long long>(totale));
    larghezza_ = std::max(larghezza_, scritti - 1);
    std::fflush(stderr);
  }

  void cancella() {
    if (larghezza_ <= 0) return;
    std::fprintf(stderr, "\r%*s\r", larghezza_, "");
    std::fflush(stderr);
    larghezza_ = 0;
  }

 private:
  using Orologio = std::chrono::steady_clock;
  bool attivo_ = standard_error_is_terminal();
  Orologio::time_point prossimo_ = Orologio::now() + std::chrono::milliseconds(500);
  int larghezza_ = 0;  // of the longest line drawn, without its carriage return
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
  ricercaContatto(indice.lista[static_cast<std::size_t>(sum_of_ascii(*parolaric))], *parolaric, nome, risultato);
  scrivi(risultato);
}

int esegui() {
  Indice indice;
  Progresso progresso;
  const NomiIndicizzati nomi = costruisci_indice(
      indice, {}, [&](std::int64_t pagina, std::int64_t pagine) { progresso.aggiorna(pagina, pagine); });
  progresso.cancella();
  interroga(indice, nomi);
  scrivi_riga("\nPremi un tasto per uscire");
  std::fflush(stdout);
  console_key_wait();
  return 0;
}

void concludi(Seguito seguito) {
  std::fflush(stdout);
  switch (seguito) {
    case Seguito::nessuno:
      break;
    case Seguito::leggi_carattere:
      std::getc(stdin);
      break;
    case Seguito::attesa_tasto:
      console_key_wait();
      break;
  }
}

// A run whose texts did not all reach standard output (a closed pipe, a
// full disk) has failed, whatever else went right.
bool uscita_completa() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

}  // namespace

int main() {
  prepara_flussi_standard();
  ignore_broken_pipe();
  int stato = 1;
  try {
    stato = esegui();
  } catch (const Arresto& arresto) {
    scrivi(arresto.messaggio);
    concludi(arresto.seguito);
  }
  return uscita_completa() ? stato : 1;
}
