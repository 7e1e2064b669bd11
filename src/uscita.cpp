#include "uscita.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int kNessuno = -1;
std::atomic<int> primo_errore{kNessuno};

// Keeps errno as the failed call left it; a reason already kept stays.
void ricorda_errore() {
  int nessuno = kNessuno;
  primo_errore.compare_exchange_strong(nessuno, errno);
}

}  // namespace

void scrivi_uscita(std::string_view testo) {
  if (std::fwrite(testo.data(), 1, testo.size(), stdout) != testo.size()) ricorda_errore();
}

bool svuota_uscita() {
  if (std::fflush(stdout) != 0) ricorda_errore();
  return std::ferror(stdout) == 0 && primo_errore.load() == kNessuno;
}

int errore_uscita() {
  const int errore = primo_errore.load();
  return errore == kNessuno ? 0 : errore;
}
