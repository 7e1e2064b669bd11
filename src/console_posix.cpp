// The console on POSIX: the key wait reads the controlling terminal, and
// shows its notice there when standard output goes elsewhere.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// Writes all of `testo` to `fd`, retried when a signal interrupts it; gives
// up on an error.
void scrivi_tutto(int fd, std::string_view testo) {
  while (!testo.empty()) {
    const ssize_t scritti = write(fd, testo.data(), testo.size());
    if (scritti < 0 && errno == EINTR) continue;
    if (scritti <= 0) return;
    testo.remove_prefix(static_cast<std::size_t>(scritti));
  }
}

// True when standard output is the controlling terminal itself: only the
// terminal a process belongs to gives its session.
bool uscita_sul_terminale() { return tcgetsid(STDOUT_FILENO) != -1; }

void attendi_tasto(int terminale, std::string_view avviso) {
  termios grezzo = impostazioni_salvate;
  grezzo.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  grezzo.c_iflag &= ~static_cast<tcflag_t>(IXON);
  grezzo.c_cc[VMIN] = 1;
  grezzo.c_cc[VTIME] = 0;
  // Flushing drops keys typed ahead: they belong to what standard input has
  // not read yet, and must not end the wait.
  if (tcsetattr(terminale, TCSAFLUSH, &grezzo) != 0) return;
  // Shown once the wait is sure to happen. The terminal's output settings
  // are still the user's, so a line feed ends the line as it always does.
  if (!uscita_sul_terminale()) {
    scrivi_tutto(terminale, avviso);
    scrivi_tutto(terminale, "\n");
  }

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
void prepara_flussi_standard(Codifica) {}

std::vector<std::string> argomenti_utf8(int argc, char* argv[]) { return {argv + std::min(argc, 1), argv + argc}; }

void console_key_wait(std::string_view avviso) {
  const int terminale = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminale < 0) return;
  if (tcgetattr(terminale, &impostazioni_salvate) == 0) {
    GestoriSegnali gestori;
    terminale_aperto = terminale;
    attendi_tasto(terminale, avviso);
    tcsetattr(terminale, TCSANOW, &impostazioni_salvate);
    terminale_aperto = -1;
  }
  close(terminale);
}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// A line without its line break on standard error, and the signals that end
// it before they end the process, with what they did before.
volatile sig_atomic_t riga_aperta = 0;
constexpr int kSegnaliRiga[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction prima_della_riga[3];
bool gestita[3] = {};

void chiudi_riga_e_termina(int segnale) {
  if (riga_aperta != 0) {
    const ssize_t scritti = write(STDERR_FILENO, "\n", 1);
    static_cast<void>(scritti);  // nothing more can be done for it here
  }
  // Ended as the signal ends a process, so that whoever waits for it sees
  // that signal: blocked while this handler runs, it comes on return.
  signal(segnale, SIG_DFL);
  raise(segnale);
}

}  // namespace

void riga_aperta_su_errore(bool aperta) {
  if (aperta) {
    for (int i = 0; i < 3; ++i) {
      if (gestita[i]) continue;
      struct sigaction attuale {};
      if (sigaction(kSegnaliRiga[i], nullptr, &attuale) != 0 || attuale.sa_handler == SIG_IGN) continue;
      struct sigaction nuovo {};
      nuovo.sa_handler = chiudi_riga_e_termina;
      sigemptyset(&nuovo.sa_mask);
      gestita[i] = sigaction(kSegnaliRiga[i], &nuovo, &prima_della_riga[i]) == 0;
    }
    riga_aperta = 1;
    return;
  }
  riga_aperta = 0;
  for (int i = 0; i < 3; ++i) {
    if (gestita[i]) sigaction(kSegnaliRiga[i], &prima_della_riga[i], nullptr);
    gestita[i] = false;
  }
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

void termina_subito(int stato) { std::_Exit(stato); }
