// The key wait, on a real terminal: the program gets a pseudo-terminal as
// its controlling terminal while its standard streams stay pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programma.hpp"

namespace {

using namespace programma::testi;

using namespace std::chrono_literals;
using programma::Avvio;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::Processo;

const std::string kRisultato = completo(riga("a.txt", "sole"));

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

  // Waits at the key: the closing text is out and the program still runs.
  static void in_attesa(Processo& processo) {
    ASSERT_TRUE(processo.attendi_uscita(kChiusura)) << processo.uscita();
    EXPECT_TRUE(processo.vivo_dopo(300ms)) << "the program did not wait for a key";
  }

  // Ends with status 0, the terminal as it was before the run, nothing
  // echoed on it and nothing of the key left in its input.
  void concluso(Processo& processo) {
    const Esito esito = processo.concludi();
    EXPECT_TRUE(esito.uscito && esito.stato == 0) << descrivi(esito);
    EXPECT_EQ(esito.uscita, kRisultato);
    EXPECT_EQ(esito.errori, "");
    termios dopo{};
    ASSERT_EQ(tcgetattr(slave_, &dopo), 0);
    EXPECT_TRUE(stesse_impostazioni(prima_, dopo)) << "the terminal's settings changed";
    EXPECT_EQ(disponibile(master_), "") << "something was written to the terminal";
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
  ASSERT_TRUE(processo.attendi_uscita("Il file contenente l'elenco dei file non esiste\n"));
  EXPECT_TRUE(processo.vivo_dopo(300ms)) << "the program did not wait for a key";
  digita("k");
  const Esito esito = processo.concludi();
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  EXPECT_EQ(esito.uscita, "Il file contenente l'elenco dei file non esiste\n");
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

}  // namespace
