// The Windows program in a real console: Wine makes one of a pseudo-terminal
// that is the program's standard input and output. The console starts in
// code page 850, as a Western European Windows console does; the program
// must read what is typed there and show what it writes as Windows-1252, the
// pages' character set, and must leave the console in code page 850 however
// the run ends. A helper run in the same console before and after the program
// (MOTORE_CODICI_CONSOLE) sets and then reports the console's code pages.
//
// The terminal speaks UTF-8: a typed à is the two bytes C3 A0, and the
// program's byte E0 (à in Windows-1252) must show as those two bytes too.
//
// With --utf8 the console reads and shows UTF-8 instead, and is left in code
// page 850 all the same.
//
// The key wait in the same console: with standard output redirected to a
// file, the console still shows why the program waits; --senza-attesa ends
// the run by itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "programma.hpp"

namespace {

using namespace programma::testi;
using namespace std::chrono_literals;
using programma::Avvio;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::Processo;
using Orologio = std::chrono::steady_clock;

const std::string kCitta = "citt\xc3\xa0";  // città in UTF-8, as the terminal has it
const std::string kCodici850 = "codici:850/850\n";

// The position of an escape sequence's last byte, for the escape at `inizio`:
// ESC [ parameters final byte, or ESC and one byte.
std::size_t fine_sequenza(const std::string& grezzo, std::size_t inizio) {
  std::size_t fine = inizio + 1;
  if (fine >= grezzo.size() || grezzo[fine] != '[') return fine;
  ++fine;
  while (fine < grezzo.size() &&
         (std::isdigit(static_cast<unsigned char>(grezzo[fine])) || grezzo[fine] == ';' || grezzo[fine] == '?')) {
    ++fine;
  }
  return fine;
}

// The text of the console's screen as the terminal receives it: Wine draws
// it with escape sequences, a blank often as a cursor move to the right
// (ESC [ n C), and ends lines with CR CR LF.
std::string testo_dello_schermo(const std::string& grezzo) {
  std::string testo;
  for (std::size_t i = 0; i < grezzo.size(); ++i) {
    if (grezzo[i] == '\r') continue;
    if (grezzo[i] != '\x1b') {
      testo += grezzo[i];
      continue;
    }
    const std::size_t fine = fine_sequenza(grezzo, i);
    if (fine < grezzo.size() && grezzo[fine] == 'C' && grezzo[i + 1] == '[') {
      const std::string passi = grezzo.substr(i + 2, fine - i - 2);
      testo.append(passi.empty() ? 1 : std::stoul(passi), ' ');
    }
    i = fine;
  }
  return testo;
}

// One step of a run: wait until the screen shows `attesa`, then type `tasti`.
struct Passo {
  std::string attesa;
  std::string tasti;
};

struct CasoConsole {
  std::string nome;
  programma::File file;
  std::vector<Passo> passi;
  std::string schermo;  // what the program shows between the helper's two lines
  std::string coda = {};  // after the program on cmd's line: arguments, a redirection
  bool attende = true;  // ends on the last step's keys, else by itself
  std::optional<std::string> uscita = {};  // uscita.txt as the redirection leaves it
};

void PrintTo(const CasoConsole& caso, std::ostream* flusso) { *flusso << caso.nome; }

class ConsoleWindows : public testing::TestWithParam<CasoConsole> {
 protected:
  void SetUp() override {
    const char* codici = std::getenv("MOTORE_CODICI_CONSOLE");
    if (!programma::con_lanciatore() || codici == nullptr) {
      GTEST_SKIP() << "a Windows console's code pages: only for the Windows program under Wine "
                      "(MOTORE_LANCIATORE and MOTORE_CODICI_CONSOLE)";
    }
    codici_ = codici;
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0) << std::strerror(errno);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(grantpt(master_), 0) << std::strerror(errno);
    ASSERT_EQ(unlockpt(master_), 0) << std::strerror(errno);
    nome_slave_ = ptsname(master_);
  }

  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  // The helper, the program (with `coda` after it) and the helper again, in
  // one console.
  Avvio avvio(const std::string& coda) const {
    // The launcher's words, then cmd in place of the program.
    Avvio avvio;
    avvio.comando = programma::comando();
    const std::string programma = avvio.comando.back();
    avvio.comando.back() = "cmd";
    avvio.comando.insert(avvio.comando.end(), {"/c", codici_ + " 850 & " + programma + coda + " & " + codici_});
    avvio.terminale = nome_slave_;
    avvio.flussi_sul_terminale = true;
    avvio.ambiente = {"LC_ALL=C.UTF-8"};
    avvio.limite = 60s;
    return avvio;
  }

  // Waits, for `durata` at most, until the screen shows `testo`.
  bool attendi(const std::string& testo, std::chrono::milliseconds durata = 50s) {
    const auto scadenza = Orologio::now() + durata;
    while (testo_dello_schermo(grezzo_).find(testo) == std::string::npos) {
      const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(scadenza - Orologio::now());
      if (resto <= 0ms) return false;
      pollfd attesa{master_, POLLIN, 0};
      if (poll(&attesa, 1, static_cast<int>(resto.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t letti = read(master_, buffer, sizeof buffer);
      if (letti <= 0) return false;  // every end of the terminal closed: all ran
      grezzo_.append(buffer, static_cast<std::size_t>(letti));
    }
    return true;
  }

  void digita(const std::string& tasti) const {
    ASSERT_EQ(write(master_, tasti.data(), tasti.size()), static_cast<ssize_t>(tasti.size()));
  }

  std::string schermo() const { return testo_dello_schermo(grezzo_); }

  std::string codici_;
  int master_ = -1;
  std::string nome_slave_;
  std::string grezzo_;
};

TEST_P(ConsoleWindows, Windows1252DuranteLaCorsaPoiLaConsoleComePrima) {
  const CasoConsole& caso = GetParam();
  const Cartella cartella(caso.file);
  Processo processo(cartella, avvio(caso.coda));
  ASSERT_TRUE(attendi(kCodici850)) << schermo();
  for (const Passo& passo : caso.passi) {
    ASSERT_TRUE(attendi(passo.attesa)) << schermo();
    // The key wait drops what was typed ahead of it: type once it waits.
    std::this_thread::sleep_for(300ms);
    digita(passo.tasti);
  }
  // On a loaded machine the last key may still come before the wait has
  // begun: typed again, it changes nothing once the program has ended.
  bool finito = attendi(caso.schermo + kCodici850, caso.attende ? 5s : 50s);
  for (int volta = 0; caso.attende && volta < 8 && !finito; ++volta) {
    digita(caso.passi.back().tasti);
    finito = attendi(caso.schermo + kCodici850, 5s);
  }
  EXPECT_TRUE(finito) << schermo();
  const Esito esito = processo.concludi();
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_EQ(schermo(), kCodici850 + caso.schermo + kCodici850);
  if (caso.uscita) {
    EXPECT_EQ(cartella.leggi("uscita.txt"), caso.uscita);
  }
}

// A page named città.txt in the page list (Windows-1252) is città.txt on the
// disk, where Wine keeps file names in UTF-8.
const programma::File kPagine = {{"elenco.txt", "citt\xe0.txt mare.txt\n"},
                                 {"dizionario.txt", "la e\n"},
                                 {kCitta + ".txt", "la citt\xe0 vecchia\n"},
                                 {"mare.txt", "mare e citt\xe0\n"}};

INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleWindows,
    testing::Values(
        CasoConsole{"ParolaAccentataTrovata",
                    kPagine,
                    {{kPrompt, kCitta + "\r"}, {kChiusura, "x"}},
                    kPrompt + kCitta + "\nNella pagina mare.txt abbiamo " + kCitta + "\nNella pagina " + kCitta +
                        ".txt abbiamo " + kCitta + "\n" + kChiusura},
        CasoConsole{"PaginaMancante",
                    {{"elenco.txt", "manca.txt\n"}, {"dizionario.txt", ""}},
                    {{"manca.txt\n", "x\r"}},
                    "Non trovo il file manca.txt\n" + causa("manca.txt", kInesistente) + "x\n"},
        CasoConsole{"ElencoMancante",
                    {},
                    {{"non esiste\n", "x"}},
                    kElencoMancante + causa("elenco.txt", kInesistente)},
        // Standard output in a file: the console shows the word typed and the
        // notice, the file gets the very bytes the console would have.
        CasoConsole{"UscitaInUnFile",
                    kPagine,
                    {{kCodici850, "mare\r"}, {"Premi un tasto per uscire\n", "x"}},
                    "mare\nPremi un tasto per uscire\n",
                    " > uscita.txt",
                    true,
                    kPrompt + "Nella pagina mare.txt abbiamo mare\n" + kChiusura},
        CasoConsole{"ElencoMancanteUscitaInUnFile",
                    {},
                    {{"Premi un tasto per uscire\n", "x"}},
                    causa("elenco.txt", kInesistente) + "Premi un tasto per uscire\n",
                    " > uscita.txt",
                    true,
                    kElencoMancante},
        CasoConsole{"SenzaAttesa",
                    kPagine,
                    {{kPrompt, "mare\r"}},
                    kPrompt + "mare\nNella pagina mare.txt abbiamo mare\n" + kChiusura,
                    " --senza-attesa",
                    false},
        // With --utf8 the console reads and shows UTF-8: the typed à is the
        // pages' two bytes, and they show as they are.
        CasoConsole{"Utf8",
                    {{"elenco.txt", "mare.txt\n"}, {"dizionario.txt", "la e\n"}, {"mare.txt", "mare e " + kCitta + "\n"}},
                    {{kPrompt, kCitta + "\r"}},
                    kPrompt + kCitta + "\nNella pagina mare.txt abbiamo " + kCitta + "\n" + kChiusura,
                    " --utf8 --senza-attesa",
                    false},
        CasoConsole{"SenzaAttesaUscitaInUnFile",
                    kPagine,
                    {{kCodici850, "mare\r"}},
                    "mare\n",
                    " --senza-attesa > uscita.txt",
                    false,
                    kPrompt + "Nella pagina mare.txt abbiamo mare\n" + kChiusura}),
    [](const testing::TestParamInfo<CasoConsole>& caso) { return caso.param.nome; });

}  // namespace
