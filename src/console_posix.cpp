// The console on POSIX: the key wait reads the controlling terminal.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console.hpp"

namespace {

// The terminal and its settings while the wait has changed them, so that a
// signal that ends the process can still put them back.
volatile sig_atomic_t terminale_aperto = -1;
termios impostazioni_salvate;

void ripristina_e_termina(int segnale) {
  if (terminale_aperto >= 0) tcsetattr(terminale_aperto, TCSANOW, &impostazioni_salvate);
  signal(segnale, SIG_DFL);
  raise(segnale);
}

struct GestoriSegnali {
  static constexpr int kSegnali[] = {SIGHUP, SIGTERM, SIGQUIT, SIGINT};
  struct sigaction vecchi[4];

  GestoriSegnali() {
    struct sigaction nuovo {};
    nuovo.sa_handler = ripristina_e_termina;
    sigemptyset(&nuovo.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kSegnali[i], &nuovo, &vecchi[i]);
  }
  ~GestoriSegnali() {
    for (int i = 0; i < 4; ++i) sigaction(kSegnali[i], &vecchi[i], nullptr);
  }
};

// One read of up to `n` bytes, retried when a signal interrupts it.
ssize_t leggi(int fd, char* buffer, std::size_t n) {
  ssize_t letti;
  do {
    letti = read(fd, buffer, n);
  } while (letti < 0 && errno == EINTR);
  return letti;
}

void attendi_tasto(int terminale) {
  termios grezzo = impostazioni_salvate;
  grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  grezzo.c_iflag &= ~static_cast<tcflag_t>(IXON);
  grezzo.c_cc[VMIN] = 1;
  grezzo.c_cc[VTIME] = 0;
  // Flushing drops keys typed ahead: they belong to what standard input has
  // not read yet, and must not end the wait.
  if (tcsetattr(terminale, TCSAFLUSH, &grezzo) != 0) return;

  char tasto[64];
  if (leggi(terminale, tasto, 1) <= 0) return;

  // A key such as an arrow sends several bytes at once: take the rest of
  // them, so that none reaches the shell afterwards.
  grezzo.c_cc[VMIN] = 0;
  grezzo.c_cc[VTIME] = 1;
  if (tcsetattr(terminale, TCSANOW, &grezzo) != 0) return;
  while (leggi(terminale, tasto, sizeof tasto) > 0) {
  }
}

}  // namespace

// POSIX streams carry bytes as they are: nothing to change.
void prepara_flussi_standard() {}

void console_key_wait() {
  const int terminale = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminale < 0) return;
  if (tcgetattr(terminale, &impostazioni_salvate) == 0) {
    GestoriSegnali gestori;
    terminale_aperto = terminale;
    attendi_tasto(terminale);
    tcsetattr(terminale, TCSANOW, &impostazioni_salvate);
    terminale_aperto = -1;
  }
  close(terminale);
}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }
