/*
 * Forks a program into a temporary directory, feeds its input and gathers its output over three
 * pipes, all on the calling thread. Nothing moves in the background: bytes travel only inside
 * gira, which the waiting methods call in a loop, checking the deadline before each round. The
 * exit status is tracked apart from the streams, since a program can end with output still unread;
 * concludi waits for both. Descriptors set to -1 once closed and terminato_ carry that state
 * between calls.
 */
#include "programma.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace programma {

namespace fs = std::filesystem;
using Orologio = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A null pointer yields no words, so an unset launcher variable and a blank one behave alike.
std::vector<std::string> parole_di(const char* testo) {
  std::vector<std::string> parole;
  std::istringstream flusso(testo == nullptr ? "" : testo);
  for (std::string parola; flusso >> parola;) parole.push_back(parola);
  return parole;
}

[[noreturn]] void fallisci(const std::string& cosa) {
  throw std::runtime_error(cosa + ": " + std::strerror(errno));
}

// A pipe whose ends are not inherited by the program started next.
void crea_tubo(int estremi[2]) {
  // Without close-on-exec the program would inherit the write end of its own standard input and
  // never see it end. The copies that dup2 makes do not carry the flag, so they survive the exec.
  if (pipe2(estremi, O_CLOEXEC) != 0) fallisci("pipe2");
}

void non_bloccante(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void chiudi(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child: its own session (so no controlling terminal, and its own
// process group to kill), the pipes as standard streams, the run's directory,
// the start's environment and address-space limit.
[[noreturn]] void avvia_figlio(const std::vector<std::string>& argomenti, const fs::path& cartella,
                               const Avvio& avvio, int ingresso, int uscita, int errori) {
  // The new group's id equals the child's pid, which is what lets uccidi signal the whole group
  // through the negated pid.
  setsid();
  if (!avvio.terminale.empty()) {
    const int tty = open(avvio.terminale.c_str(), O_RDWR);
    if (tty < 0) _exit(126);
    // It stays the controlling terminal.
    if (avvio.flussi_sul_terminale) ingresso = uscita = errori = tty;
    if (avvio.errori_sul_terminale) errori = tty;
  }
  dup2(ingresso, STDIN_FILENO);
  dup2(uscita, STDOUT_FILENO);
  dup2(errori, STDERR_FILENO);
  // putenv keeps the pointer instead of copying, so the strings must stay alive until the exec;
  // avvio holds them until then.
  for (const std::string& variabile : avvio.ambiente) putenv(const_cast<char*>(variabile.c_str()));
  // An ignored signal stays ignored across exec, and the parent ignores SIGPIPE, so the default is
  // restored here.
  signal(SIGPIPE, SIG_DFL);
  if (chdir(cartella.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  for (const std::string& argomento : argomenti) argv.push_back(const_cast<char*>(argomento.c_str()));
  argv.push_back(nullptr);
  // Last, with nothing left to allocate: the test's own process may be a
  // sanitized one, whose allocator cannot work under a small limit.
  if (avvio.limite_indirizzi) {
    const rlimit limite{*avvio.limite_indirizzi, *avvio.limite_indirizzi};
    if (setrlimit(RLIMIT_AS, &limite) != 0) _exit(126);
  }
  execvp(argv[0], argv.data());
  // _exit skips the exit handlers and stdio buffers copied from the test process. Status 127 means
  // the exec failed, 126 that an earlier setup step did.
  _exit(127);
}

}  // namespace

std::vector<std::string> comando() {
  std::vector<std::string> parole = parole_di(std::getenv("MOTORE_LANCIATORE"));
  const char* programma = std::getenv("MOTORE_PROGRAMMA");
  const std::string percorso = programma != nullptr && *programma != '\0' ? programma : MOTORE_PROGRAMMA_PREDEFINITO;
  // Made absolute because the child changes directory before the exec, where a relative path would
  // no longer resolve.
  parole.push_back(fs::absolute(percorso).string());
  return parole;
}

bool uscita_crlf() {
  const char* valore = std::getenv("MOTORE_USCITA_CRLF");
  return valore != nullptr && std::string_view(valore) == "1";
}

bool con_lanciatore() { return !parole_di(std::getenv("MOTORE_LANCIATORE")).empty(); }

// --- Cartella ---

Cartella::Cartella(const File& file) {
  // mkdtemp replaces the six X characters in place, so modello must be a writable string and holds
  // the real name afterwards.
  std::string modello = (fs::temp_directory_path() / "motore_ricerca.XXXXXX").string();
  if (mkdtemp(modello.data()) == nullptr) fallisci("mkdtemp");
  percorso_ = modello;
  for (const auto& [nome, contenuto] : file) scrivi(nome, contenuto);
}

Cartella::~Cartella() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignorato;
  fs::remove_all(percorso_, ignorato);
}

void Cartella::scrivi(const std::string& nome, std::string_view contenuto) const {
  std::ofstream file(percorso_ / nome, std::ios::binary | std::ios::trunc);
  file.write(contenuto.data(), static_cast<std::streamsize>(contenuto.size()));
  // Flushing here exposes a write error that the stream's destructor would swallow.
  if (!file.flush()) throw std::runtime_error("cannot write " + nome);
}

void Cartella::crea_cartella(const std::string& nome) const { fs::create_directories(percorso_ / nome); }

void Cartella::collega(const std::string& nome, const fs::path& destinazione) const {
  fs::create_symlink(destinazione, percorso_ / nome);
}

void Cartella::collega_fisso(const std::string& nome, const std::string& esistente) const {
  fs::create_hard_link(percorso_ / esistente, percorso_ / nome);
}

void Cartella::crea_fifo(const std::string& nome) const {
  if (mkfifo((percorso_ / nome).c_str(), 0600) != 0) fallisci("mkfifo " + nome);
}

void Cartella::rimuovi(const std::string& nome) const { fs::remove_all(percorso_ / nome); }

// The link itself is examined, not its target, so a dangling symlink counts as existing.
bool Cartella::esiste(const std::string& nome) const { return fs::symlink_status(percorso_ / nome).type() != fs::file_type::not_found; }

std::optional<std::string> Cartella::leggi(const std::string& nome) const {
  const fs::path file = percorso_ / nome;
  // This also turns away a FIFO, whose opening could block the test.
  if (!fs::is_regular_file(file)) return std::nullopt;
  std::ifstream flusso(file, std::ios::binary);
  std::ostringstream contenuto;
  contenuto << flusso.rdbuf();
  return contenuto.str();
}

// --- Esito ---

std::string descrivi(const Esito& esito) {
  // Tested first, because a run killed at the limit also carries a signal number.
  if (esito.scaduto) return "timed out and killed";
  if (esito.uscito) return "exit " + std::to_string(esito.stato);
  return "signal " + std::to_string(esito.segnale) + " (" + strsignal(esito.segnale) + ")";
}

// --- Processo ---

Processo::Processo(const Cartella& cartella, Avvio avvio)
    : da_inviare_(std::move(avvio.ingresso)),
      chiudi_dopo_invio_(avvio.chiudi_ingresso),
      scadenza_(Orologio::now() + avvio.limite) {
  // A program that ends without reading its input must not end the test.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argomenti = avvio.comando.empty() ? comando() : avvio.comando;
  argomenti.insert(argomenti.end(), avvio.argomenti.begin(), avvio.argomenti.end());
  int in[2], out[2], err[2];
  crea_tubo(in);
  crea_tubo(out);
  crea_tubo(err);
  pid_ = fork();
  if (pid_ < 0) fallisci("fork");
  if (pid_ == 0) avvia_figlio(argomenti, cartella.percorso(), avvio, in[0], out[1], err[1]);
  // The parent must drop the child's ends: holding out[1] or err[1] would keep the reads from ever
  // reaching end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ingresso_ = in[1];
  uscita_ = out[0];
  errori_ = err[0];
  // The mode belongs to the parent's ends alone; the program's ends of the pipes stay blocking.
  for (int fd : {ingresso_, uscita_, errori_}) non_bloccante(fd);
  if (da_inviare_.empty() && chiudi_dopo_invio_) chiudi(ingresso_);
}

Processo::~Processo() {
  if (!terminato_) {
    uccidi();
    raccogli_stato(true);
  }
  chiudi(ingresso_);
  chiudi(uscita_);
  chiudi(errori_);
}

void Processo::uccidi() {
  // Once the child has been reaped its pid may be reused, so no signal is sent after that.
  if (pid_ > 0 && !terminato_) kill(-pid_, SIGKILL);
}

bool Processo::scaduto() {
  if (Orologio::now() < scadenza_) return false;
  // The failure is reported and the group killed once; later calls just return true.
  if (!esito_.scaduto) {
    esito_.scaduto = true;
    ADD_FAILURE() << "the program ran past its time limit and was killed; output so far:\n" << esito_.uscita;
    uccidi();
    raccogli_stato(true);
  }
  return true;
}

void Processo::raccogli_stato(bool bloccante) {
  if (terminato_) return;
  int stato = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &stato, bloccante ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG, waitpid returns 0 while the child is running, and the state is left as it was.
  if (r != pid_) return;
  terminato_ = true;
  if (WIFEXITED(stato)) {
    esito_.uscito = true;
    esito_.stato = WEXITSTATUS(stato);
  } else if (WIFSIGNALED(stato)) {
    esito_.segnale = WTERMSIG(stato);
  }
}

bool Processo::gira(milliseconds attesa) {
  std::vector<pollfd> attese;
  // Input is polled with bytes pending only: an idle writable pipe would make poll return at once
  // and turn the wait into a busy loop.
  if (ingresso_ >= 0 && !da_inviare_.empty()) attese.push_back({ingresso_, POLLOUT, 0});
  if (uscita_ >= 0) attese.push_back({uscita_, POLLIN, 0});
  if (errori_ >= 0) attese.push_back({errori_, POLLIN, 0});
  // With no stream left to wait on, a nap of at most 10 ms replaces poll: an attesa of 50 sleeps
  // 10000 microseconds.
  if (attese.empty()) {
    raccogli_stato(false);
    if (!terminato_) usleep(static_cast<useconds_t>(std::min<long>(attesa.count(), 10) * 1000));
    return !terminato_;
  }
  const auto resto = std::chrono::duration_cast<milliseconds>(scadenza_ - Orologio::now());
  // The wait never outlasts the deadline: 50 ms asked with 20 left gives 20. Past the deadline it
  // is 0, since a negative timeout would make poll wait forever.
  const int timeout = static_cast<int>(std::max<long>(0, std::min(attesa.count(), static_cast<long>(resto.count()))));
  if (poll(attese.data(), attese.size(), timeout) < 0 && errno != EINTR) fallisci("poll");
  for (const pollfd& attesa_fd : attese) {
    if (attesa_fd.revents == 0) continue;
    if (attesa_fd.fd == ingresso_) {
      const ssize_t scritti = write(ingresso_, da_inviare_.data(), da_inviare_.size());
      // A pipe may accept part of the data; the rest stays queued for a later round.
      if (scritti > 0) da_inviare_.erase(0, static_cast<std::size_t>(scritti));
      if (scritti < 0 && errno != EAGAIN && errno != EINTR) da_inviare_.clear();  // the program closed it
      if (da_inviare_.empty() && chiudi_dopo_invio_) chiudi(ingresso_);
      continue;
    }
    const bool e_uscita = attesa_fd.fd == uscita_;
    char buffer[65536];
    // A hangup also sets revents, so the read then returns 0 and the stream is closed below.
    const ssize_t letti = read(attesa_fd.fd, buffer, sizeof buffer);
    if (letti > 0) {
      ricevi(e_uscita ? esito_.uscita : esito_.errori, e_uscita ? cr_sospeso_uscita_ : cr_sospeso_errori_,
             std::string_view(buffer, static_cast<std::size_t>(letti)));
    } else if (letti == 0 || (errno != EAGAIN && errno != EINTR)) {
      chiudi(e_uscita ? uscita_ : errori_);
    }
  }
  if (uscita_ < 0 && errori_ < 0) raccogli_stato(false);
  return true;
}

void Processo::ricevi(std::string& destinazione, bool& cr_sospeso, std::string_view byte) {
  if (!uscita_crlf()) {
    destinazione.append(byte);
    return;
  }
  // A carriage return is held until the next byte decides its fate, even across reads: "a\r" then
  // "\nb" gives "a\nb", while "\rX" keeps its carriage return.
  for (const char c : byte) {
    if (cr_sospeso && c != '\n') destinazione += '\r';
    if (!cr_sospeso && c == '\n') ADD_FAILURE() << "a line feed without its carriage return in text-mode output";
    cr_sospeso = c == '\r';
    if (!cr_sospeso) destinazione += c;
  }
}

bool Processo::attendi_uscita(std::string_view testo) {
  // The search covers all the output so far, so text split between two reads is found, and text
  // already received succeeds even after the program has ended.
  while (esito_.uscita.find(testo) == std::string::npos) {
    if (scaduto()) return false;
    if (uscita_ < 0) return false;  // the program closed its output: it will not come
    gira(milliseconds(50));
  }
  return true;
}

bool Processo::vivo_dopo(milliseconds durata) {
  const auto fine = Orologio::now() + durata;
  while (Orologio::now() < fine) {
    if (scaduto()) return false;
    // The cast truncates, so 0.4 ms left would become 0 and spin; the added millisecond prevents
    // that.
    gira(std::chrono::duration_cast<milliseconds>(fine - Orologio::now()) + milliseconds(1));
    raccogli_stato(false);
    if (terminato_ && uscita_ < 0 && errori_ < 0) return false;
  }
  raccogli_stato(false);
  return !terminato_;
}

// This only queues the bytes; they leave during a later wait.
void Processo::invia(std::string_view byte) { da_inviare_.append(byte); }

void Processo::chiudi_ingresso() {
  chiudi_dopo_invio_ = true;
  // With bytes still queued, gira closes the stream after the last one is sent.
  if (da_inviare_.empty()) chiudi(ingresso_);
}

Esito Processo::concludi() {
  // Collects until both streams end and the program is reaped. A process it
  // left behind may hold the streams open: once the program itself has
  // ended, they are given a short grace only.
  std::optional<Orologio::time_point> fine_grazia;
  while (!(terminato_ && uscita_ < 0 && errori_ < 0)) {
    if (scaduto()) break;
    gira(milliseconds(20));
    raccogli_stato(false);
    if (terminato_ && !fine_grazia) fine_grazia = Orologio::now() + milliseconds(1000);
    if (fine_grazia && Orologio::now() > *fine_grazia) break;
  }
  chiudi(ingresso_);
  // A carriage return still held has no following byte to judge it by, so it is output of its own.
  if (cr_sospeso_uscita_) esito_.uscita += '\r';
  if (cr_sospeso_errori_) esito_.errori += '\r';
  cr_sospeso_uscita_ = cr_sospeso_errori_ = false;
  return esito_;
}

// --- PausaSullaPagina ---

PausaSullaPagina::PausaSullaPagina(const Cartella& cartella, std::string nome)
    : cartella_(cartella), nome_(std::move(nome)) {
  // The FIFO must exist before the program looks for the page, so build this object before
  // starting the Processo.
  cartella.crea_fifo(nome_);
}

PausaSullaPagina::~PausaSullaPagina() {
  if (fd_ >= 0) close(fd_);
}

bool PausaSullaPagina::attendi(milliseconds limite) {
  const auto scadenza = Orologio::now() + limite;
  // Opening the write end without blocking fails with ENXIO until the
  // program has opened the read end.
  while ((fd_ = open((cartella_ / nome_).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (errno != ENXIO || Orologio::now() > scadenza) return false;
    usleep(2000);
  }
  return true;
}

void PausaSullaPagina::rilascia(const std::string& testo) {
  // Needs a successful attendi first. The descriptor is still non-blocking, so text larger than
  // the pipe's free space is written short and fails this check.
  EXPECT_EQ(write(fd_, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
  // Closing the write end is what gives the reader its end of file.
  close(fd_);
  fd_ = -1;
}

Esito esegui(const Cartella& cartella, std::string_view ingresso, bool chiudi_ingresso) {
  Avvio avvio;
  avvio.ingresso = ingresso;
  avvio.chiudi_ingresso = chiudi_ingresso;
  Processo processo(cartella, std::move(avvio));
  return processo.concludi();
}

}  // namespace programma
