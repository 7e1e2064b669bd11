#include "avvio_grezzo.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace avvio_grezzo {

std::string descrivi(const Fine& fine) {
  if (fine.scaduto) return "timed out";
  if (fine.uscito) return "exit " + std::to_string(fine.stato);
  return "signal " + std::to_string(fine.segnale);
}

namespace {

[[noreturn]] void avvia_figlio(const std::filesystem::path& cartella, Flussi flussi,
                               const std::filesystem::path& file_picco) {
  setsid();
  // Move the three descriptors out of the way first, so that dup2 below
  // never closes one that is still to be moved.
  const int ingresso = fcntl(flussi.ingresso, F_DUPFD, 10);
  const int uscita = fcntl(flussi.uscita, F_DUPFD, 10);
  const int errori = fcntl(flussi.errori, F_DUPFD, 10);
  if (ingresso < 0 || uscita < 0 || errori < 0 || dup2(ingresso, 0) < 0 || dup2(uscita, 1) < 0 || dup2(errori, 2) < 0 ||
      chdir(cartella.c_str()) != 0) {
    _exit(127);
  }
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  // The harness's own test runner may ignore SIGPIPE; the program must
  // start as a shell would start it.
  signal(SIGPIPE, SIG_DFL);
  std::vector<std::string> parole = {MOTORE_PICCO_MEMORIA, file_picco.string()};
  for (const std::string& parola : programma::comando()) parole.push_back(parola);
  std::vector<char*> argv;
  for (std::string& parola : parole) argv.push_back(parola.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

Fine esegui(const programma::Cartella& cartella, Flussi flussi, std::chrono::milliseconds limite) {
  const programma::Cartella misura;
  const std::filesystem::path file_picco = misura / "picco";
  const pid_t pid = fork();
  if (pid == 0) avvia_figlio(cartella.percorso(), flussi, file_picco);
  Fine fine;
  if (pid < 0) return fine;
  const auto scadenza = std::chrono::steady_clock::now() + limite;
  int stato = 0;
  for (;;) {
    const pid_t finito = waitpid(pid, &stato, WNOHANG);
    if (finito == pid) break;
    if (std::chrono::steady_clock::now() > scadenza) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &stato, 0);
      fine.scaduto = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  fine.uscito = WIFEXITED(stato);
  fine.stato = fine.uscito ? WEXITSTATUS(stato) : -1;
  fine.segnale = WIFSIGNALED(stato) ? WTERMSIG(stato) : 0;
  fine.picco_kib = std::stol(misura.leggi("picco").value_or("0"));
  return fine;
}

Risultato esegui_su_file(const programma::Cartella& cartella, const std::string& ingresso,
                         std::chrono::milliseconds limite) {
  // The streams live in a directory of their own, so the program's
  // directory holds only the files the test gave it.
  const programma::Cartella flussi({{"ingresso", ingresso}, {"uscita", ""}, {"errori", ""}});
  const int in = open((flussi / "ingresso").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open((flussi / "uscita").c_str(), O_WRONLY | O_CLOEXEC);
  const int err = open((flussi / "errori").c_str(), O_WRONLY | O_CLOEXEC);
  Risultato risultato;
  risultato.fine = esegui(cartella, {in, out, err}, limite);
  close(in);
  close(out);
  close(err);
  risultato.uscita = flussi.leggi("uscita").value_or("");
  risultato.errori = flussi.leggi("errori").value_or("");
  return risultato;
}

}  // namespace avvio_grezzo
