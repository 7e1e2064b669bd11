// The key wait and the progress line, on a real terminal: the program gets
// a pseudo-terminal as its controlling terminal while its standard streams
// stay pipes, unless a case puts them on the terminal too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "programma.hpp"

namespace {

using namespace programma::testi;

using namespace std::chrono_literals;
using programma::Avvio;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::PausaSullaPagina;
using programma::Processo;
using Orologio = std::chrono::steady_clock;

const std::string kRisultato = completo(riga("a.txt", "sole"));
// What the key wait shows on the terminal when standard output goes
// elsewhere, before the terminal's own line-end conversion.
const std::string kAvviso = "Premi un tasto per uscire\n";

bool stesse_impostazioni(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// What can be read from `fd` now, without waiting.
std::string disponibile(int fd) {
  std::string letto;
  char buffer[256];
  while (true) {
    pollfd attesa{fd, POLLIN, 0};
    if (poll(&attesa, 1, 0) <= 0 || (attesa.revents & POLLIN) == 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    letto.append(buffer, static_cast<std::size_t>(n));
  }
  return letto;
}

// A pseudo-terminal: the test keeps both ends open, so it can type on the
// master and look at the slave's settings and input queue.
class Terminale : public testing::Test {
 protected:
  void SetUp() override {
    if (programma::con_lanciatore()) {
      GTEST_SKIP() << "the program runs through a launcher (MOTORE_LANCIATORE), which does not take a "
                      "POSIX pseudo-terminal as the console of the program it starts";
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0) << std::strerror(errno);
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // the program gets only the slave, by its name
    ASSERT_EQ(grantpt(master_), 0) << std::strerror(errno);
    ASSERT_EQ(unlockpt(master_), 0) << std::strerror(errno);
    nome_slave_ = ptsname(master_);
    slave_ = open(nome_slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0) << std::strerror(errno);
    ASSERT_EQ(tcgetattr(slave_, &prima_), 0);
  }

  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  // Starts the program on a one-page corpus with this standard input.
  Avvio avvio(std::string ingresso, bool chiudi_ingresso = true) const {
    Avvio avvio;
    avvio.ingresso = std::move(ingresso);
    avvio.chiudi_ingresso = chiudi_ingresso;
    avvio.terminale = nome_slave_;
    return avvio;
  }

  void digita(std::string_view tasti) const {
    ASSERT_EQ(write(master_, tasti.data(), tasti.size()), static_cast<ssize_t>(tasti.size()));
  }

  // `testo` as the terminal shows it: a line feed comes as CR LF when its
  // output settings say so (a pseudo-terminal's do by default).
  std::string sul_terminale(const std::string& testo) const {
    if ((prima_.c_oflag & OPOST) == 0 || (prima_.c_oflag & ONLCR) == 0) return testo;
    std::string convertito;
    for (const char c : testo) convertito += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return convertito;
  }

  // Waits, for 10 s at most, until what the terminal was shown holds
  // `testo` (as the terminal shows it).
  bool attendi_schermo(const std::string& testo) {
    const std::string atteso = sul_terminale(testo);
    const auto scadenza = Orologio::now() + 10s;
    while (schermo_.find(atteso) == std::string::npos) {
      if (Orologio::now() > scadenza) return false;
      pollfd attesa{master_, POLLIN, 0};
      if (poll(&attesa, 1, 50) > 0) schermo_ += disponibile(master_);
    }
    return true;
  }

  // Everything the terminal was shown so far.
  const std::string& schermo() {
    schermo_ += disponibile(master_);
    return schermo_;
  }

  // Waits at the key: the closing text is out, the terminal shows the
  // notice, and the program still runs.
  void in_attesa(Processo& processo) {
    ASSERT_TRUE(processo.attendi_uscita(kChiusura)) << processo.uscita();
    ASSERT_TRUE(attendi_schermo(kAvviso)) << "no notice on the terminal: " << schermo_;
    EXPECT_TRUE(processo.vivo_dopo(300ms)) << "the program did not wait for a key";
    EXPECT_EQ(schermo(), sul_terminale(kAvviso)) << "the terminal shows more than the notice";
  }

  // Ends with status 0, the terminal as it was before the run, nothing but
  // the notice shown on it and nothing of the key left in its input.
  void concluso(Processo& processo, const std::string& mostrato = kAvviso) {
    const Esito esito = processo.concludi();
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
    EXPECT_EQ(esito.uscita, kRisultato);
    EXPECT_EQ(esito.errori, "");
    termios dopo{};
    ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima_, dopo)) << "the terminal's settings changed";
    EXPECT_EQ(schermo(), sul_terminale(mostrato)) << "the terminal shows something else";
    EXPECT_EQ(input_rimasto(), "") << "key bytes were left in the terminal's input";
  }

  // The terminal's pending input, read without waiting for a full line.
  std::string input_rimasto() const {
    termios grezzo = prima_;
    grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    grezzo.c_cc[VMIN] = 0;
    grezzo.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &grezzo);
    std::string rimasto = disponibile(slave_);
    tcsetattr(slave_, TCSANOW, &prima_);
    return rimasto;
  }

  Cartella cartella_{{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}};
  int master_ = -1;
  int slave_ = -1;
  std::string nome_slave_;
  termios prima_{};
  std::string schermo_;  // what the terminal was shown, read on the master
};

TEST_F(Terminale, AttendeUnTastoSenzaEco) {
  Processo processo(cartella_, avvio("sole\n"));
  in_attesa(processo);
  digita("k");
  concluso(processo);
}

// Keys that end the wait, each leaving nothing behind and never a signal.
class Tasti : public Terminale, public testing::WithParamInterface<std::string> {};

TEST_P(Tasti, ChiudonoLAttesa) {
  Processo processo(cartella_, avvio("sole\n"));
  in_attesa(processo);
  digita(GetParam());
  concluso(processo);
}

INSTANTIATE_TEST_SUITE_P(Terminale, Tasti,
                         testing::Values("\x1b[A",  // arrow up: three bytes
                                         "\x03",  // Ctrl-C: just a key, not SIGINT
                                         "\x1c",  // Ctrl-\: not SIGQUIT
                                         "\x1a",  // Ctrl-Z: not SIGTSTP
                                         "\x04",  // Ctrl-D: not an end of file
                                         "\n"));

TEST_F(Terminale, IngressoNonLettoNonChiudeLAttesa) {
  // A line after the query word, still unread on the open standard input.
  Processo processo(cartella_, avvio("sole\naltra riga\n", false));
  in_attesa(processo);
  digita("k");
  concluso(processo);
}

TEST_F(Terminale, FineDellIngressoNonChiudeLAttesa) {
  Processo processo(cartella_, avvio("sole\n"));
  in_attesa(processo);
  EXPECT_TRUE(processo.vivo_dopo(200ms));
  digita(" ");
  concluso(processo);
}

TEST_F(Terminale, ElencoMancanteAttendeUnTasto) {
  cartella_.rimuovi("elenco.txt");
  Processo processo(cartella_, avvio("sole\n", false));
  ASSERT_TRUE(processo.attendi_uscita(kElencoMancante));
  ASSERT_TRUE(attendi_schermo(kAvviso)) << "no notice on the terminal: " << schermo();
  EXPECT_TRUE(processo.vivo_dopo(300ms)) << "the program did not wait for a key";
  digita("k");
  const Esito esito = processo.concludi();
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  EXPECT_EQ(esito.uscita, kElencoMancante);
  EXPECT_EQ(schermo(), sul_terminale(kAvviso));
  termios dopo{};
  ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
  EXPECT_TRUE(stesse_impostazioni(prima_, dopo));
}

// Standard output on the terminal itself: the closing text is there
// already, and the wait adds nothing to it.
TEST_F(Terminale, UscitaSulTerminaleNessunAvvisoInPiu) {
  Avvio partenza = avvio("");
  partenza.flussi_sul_terminale = true;
  Processo processo(cartella_, std::move(partenza));
  ASSERT_TRUE(attendi_schermo(kPrompt)) << schermo();
  digita("sole\n");  // echoed by the terminal, as typed
  const std::string atteso = kPrompt + "sole\n" + riga("a.txt", "sole") + kChiusura;
  ASSERT_TRUE(attendi_schermo(atteso)) << schermo();
  EXPECT_TRUE(processo.vivo_dopo(300ms)) << "the program did not wait for a key";
  digita("k");
  const Esito esito = processo.concludi();
  EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
  EXPECT_EQ(schermo(), sul_terminale(atteso));
  termios dopo{};
  ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
  EXPECT_TRUE(stesse_impostazioni(prima_, dopo)) << "the terminal's settings changed";
}

// --senza-attesa: the same run, which ends by itself and shows nothing on
// the terminal; a missing page list ends it at once, too.
TEST_F(Terminale, SenzaAttesaFinisceDaSolo) {
  Avvio senza = avvio("sole\n");
  senza.argomenti = {"--senza-attesa"};
  senza.limite = 10s;
  Processo processo(cartella_, std::move(senza));
  concluso(processo, "");
}

TEST_F(Terminale, SenzaAttesaElencoMancanteFinisceDaSolo) {
  cartella_.rimuovi("elenco.txt");
  Avvio senza = avvio("sole\n", false);
  senza.argomenti = {"--senza-attesa"};
  senza.limite = 10s;
  Processo processo(cartella_, std::move(senza));
  const Esito esito = processo.concludi();
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  EXPECT_EQ(esito.uscita, kElencoMancante);
  EXPECT_EQ(schermo(), "");
  termios dopo{};
  ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
  EXPECT_TRUE(stesse_impostazioni(prima_, dopo));
}

TEST_F(Terminale, PaginaMancanteLeggeLIngressoNonIlTerminale) {
  // The one-character read after a missing page is a read of standard input:
  // a key on the terminal does not end it.
  cartella_.scrivi("elenco.txt", "manca.txt\n");
  Processo processo(cartella_, avvio("", false));
  ASSERT_TRUE(processo.attendi_uscita("Non trovo il file manca.txt\n"));
  digita("k\n");
  EXPECT_TRUE(processo.vivo_dopo(300ms));
  processo.invia("x");
  const Esito esito = processo.concludi();
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  EXPECT_EQ(esito.uscita, "Non trovo il file manca.txt\n");
}

TEST_F(Terminale, SegnaleDuranteLAttesaRipristinaIlTerminale) {
  Processo processo(cartella_, avvio("sole\n"));
  in_attesa(processo);
  kill(processo.pid(), SIGTERM);
  const Esito esito = processo.concludi();
  EXPECT_TRUE(!esito.uscito && esito.segnale == SIGTERM) << descrivi(esito);
  termios dopo{};
  ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
  EXPECT_TRUE(stesse_impostazioni(prima_, dopo)) << "the terminal was left in its waiting mode";
}

// The progress line on a terminal as standard error, while the build waits
// on page 3 of 3: drawn after half a second, erased when the build ends;
// an interruption ends it with a line end instead, and the process still
// dies of the signal.
struct CasoAvanzamento {
  std::string nome;
  int segnale;  // 0: the build is let go on
};

void PrintTo(const CasoAvanzamento& caso, std::ostream* flusso) { *flusso << caso.nome; }

class Avanzamento : public Terminale, public testing::WithParamInterface<CasoAvanzamento> {};

TEST_P(Avanzamento, LaRigaFinisceComeLaCorsa) {
  cartella_.scrivi("elenco.txt", "a.txt b.txt c.txt\n");
  PausaSullaPagina pagina_2(cartella_, "b.txt");
  PausaSullaPagina pagina_3(cartella_, "c.txt");
  Avvio partenza = avvio("sole\n");
  partenza.errori_sul_terminale = true;
  partenza.argomenti = {"--senza-attesa"};
  Processo processo(cartella_, std::move(partenza));
  ASSERT_TRUE(pagina_2.attendi());
  // Past the half second after which the line is drawn.
  EXPECT_TRUE(processo.vivo_dopo(700ms));
  pagina_2.rilascia("sole\n");
  ASSERT_TRUE(pagina_3.attendi());
  const std::string linea = "\rIndicizzazione: 2/3 pagine";
  ASSERT_TRUE(attendi_schermo(linea)) << schermo();

  const int segnale = GetParam().segnale;
  if (segnale == 0) {
    pagina_3.rilascia("sole\n");
    const Esito esito = processo.concludi();
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
    EXPECT_EQ(esito.uscita, completo(riga("c.txt", "sole") + riga("b.txt", "sole") + riga("a.txt", "sole")));
    // Erased: blanks over it, the cursor back at the start, no line end. (A
    // slow machine may draw page 3's line before that.)
    const std::string cancellatura = "\r" + std::string(linea.size() - 1, ' ') + "\r";
    const std::string& mostrato = schermo();
    EXPECT_EQ(mostrato.rfind(linea, 0), 0u) << mostrato;
    EXPECT_TRUE(mostrato.size() > cancellatura.size() &&
                mostrato.compare(mostrato.size() - cancellatura.size(), cancellatura.size(), cancellatura) == 0)
        << mostrato;
    EXPECT_EQ(mostrato.find('\n'), std::string::npos) << mostrato;
  } else {
    ASSERT_EQ(kill(processo.pid(), segnale), 0);
    const Esito esito = processo.concludi();
    EXPECT_TRUE(!esito.uscito && esito.segnale == segnale) << descrivi(esito);
    EXPECT_EQ(schermo(), sul_terminale(linea + "\n"));
  }
  termios dopo{};
  ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
  EXPECT_TRUE(stesse_impostazioni(prima_, dopo)) << "the terminal's settings changed";
}

INSTANTIATE_TEST_SUITE_P(Terminale, Avanzamento,
                         testing::Values(CasoAvanzamento{"Completata", 0}, CasoAvanzamento{"Sigint", SIGINT},
                                         CasoAvanzamento{"Sigterm", SIGTERM}, CasoAvanzamento{"Sighup", SIGHUP}),
                         programma::PerNome());

}  // namespace
