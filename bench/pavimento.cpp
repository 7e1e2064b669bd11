// The file-system floor of an index build: only the file work that the
// page loop's steps allow, and nothing else. Run in a corpus directory; for
// every name in elenco.txt, in the page loop's order:
//
//   - a stat of elenco.txt (the page list is counted again before every
//     page, and read again only when its stamp changed);
//   - the page opened and read whole;
//   - sito.txt opened without truncation (created when missing), the page's
//     bytes written in place, its length set when it was longer than them
//     (the floor knows the length it wrote last; the page loop asks the
//     open file), closed;
//   - sito.txt opened again and read back whole;
//   - a stat of dizionario.txt (its stop words are taken at every page).
//
//   pavimento                the floor above
//   pavimento --tronca       sito.txt emptied by opening it with truncation,
//                            as the page loop taken literally does
//   pavimento --senza-stat   without the two stats
//   pavimento --accanto N    with N threads beside it that only compute,
//                            touching no memory the floor uses and no file:
//                            what threads that run beside the page loop
//                            cost it on this machine, whatever they do
//
// The options may be combined. A benchmark tool for Linux; it uses POSIX
// calls directly.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Modo {
  bool tronca = false;
  bool stat_timbri = true;
  int accanto = 0;  // threads that compute beside the floor
};

// Threads that compute until they are told to stop: a linear congruential
// step over a register, nothing shared but the flag they read.
class Accanto {
 public:
  explicit Accanto(int n) {
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { calcola(); });
  }
  ~Accanto() {
    fine_.store(true, std::memory_order_relaxed);
    for (std::thread& t : threads_) t.join();
  }
  Accanto(const Accanto&) = delete;
  Accanto& operator=(const Accanto&) = delete;

 private:
  void calcola() {
    std::uint64_t x = 1;
    while (!fine_.load(std::memory_order_relaxed)) {
      for (int i = 0; i < 1000; ++i) x = x * 6364136223846793005u + 1442695040888963407u;
    }
    risultato_.fetch_add(x, std::memory_order_relaxed);
  }

  std::atomic<bool> fine_{false};
  std::atomic<std::uint64_t> risultato_{0};
  std::vector<std::thread> threads_;
};

bool leggi_tutto(const char* nome, std::vector<char>& buffer, std::size_t& letti) {
  const int fd = open(nome, O_RDONLY);
  if (fd < 0) return false;
  letti = 0;
  for (;;) {
    if (letti == buffer.size()) buffer.resize(buffer.size() * 2);
    const ssize_t n = read(fd, buffer.data() + letti, buffer.size() - letti);
    if (n <= 0) {
      close(fd);
      return n == 0;
    }
    letti += static_cast<std::size_t>(n);
  }
}

// `lunghezza` is sito.txt's length as last written, or SIZE_MAX when not
// known yet.
bool scrivi_sito(const char* dati, std::size_t quanti, bool tronca, std::size_t& lunghezza) {
  const int fd = open("sito.txt", O_WRONLY | O_CREAT | (tronca ? O_TRUNC : 0), 0666);
  if (fd < 0) return false;
  bool ok = write(fd, dati, quanti) == static_cast<ssize_t>(quanti);
  if (!tronca && lunghezza > quanti) ok = ok && ftruncate(fd, static_cast<off_t>(quanti)) == 0;
  lunghezza = quanti;
  return close(fd) == 0 && ok;
}

// The stamp check of a file that is read again only when it changes.
bool timbro(const char* nome) {
  struct stat info {};
  return stat(nome, &info) == 0;
}

bool leggi_modo(int argc, char** argv, Modo& modo) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--tronca") == 0) {
      modo.tronca = true;
    } else if (std::strcmp(argv[i], "--senza-stat") == 0) {
      modo.stat_timbri = false;
    } else if (std::strcmp(argv[i], "--accanto") == 0 && i + 1 < argc) {
      char* fine = nullptr;
      const long n = std::strtol(argv[++i], &fine, 10);
      if (*fine != '\0' || n < 0 || n > 1024) return false;
      modo.accanto = static_cast<int>(n);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Modo modo;
  if (!leggi_modo(argc, argv, modo)) {
    std::fputs("uso: pavimento [--tronca] [--senza-stat] [--accanto N]\n", stderr);
    return 2;
  }
  const Accanto accanto(modo.accanto);
  std::vector<char> elenco(1 << 16);
  std::size_t lunghezza_elenco = 0;
  if (!leggi_tutto("elenco.txt", elenco, lunghezza_elenco)) {
    std::fputs("elenco.txt non leggibile\n", stderr);
    return 1;
  }
  std::vector<char> pagina(1 << 16);
  std::vector<char> sito(1 << 16);
  std::size_t pagine = 0;
  std::size_t byte = 0;
  const std::string_view testo(elenco.data(), lunghezza_elenco);
  const auto spazio = [](char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; };
  std::string nome;
  std::size_t lunghezza_sito = SIZE_MAX;
  for (std::size_t i = 0; i < testo.size();) {
    while (i < testo.size() && spazio(testo[i])) ++i;
    if (i == testo.size()) break;
    const std::size_t inizio = i;
    while (i < testo.size() && !spazio(testo[i])) ++i;
    nome.assign(testo.substr(inizio, i - inizio));
    std::size_t letti = 0;
    std::size_t riletti = 0;
    const bool ok = (!modo.stat_timbri || timbro("elenco.txt")) && leggi_tutto(nome.c_str(), pagina, letti) &&
                    scrivi_sito(pagina.data(), letti, modo.tronca, lunghezza_sito) && leggi_tutto("sito.txt", sito, riletti) &&
                    riletti == letti && (!modo.stat_timbri || timbro("dizionario.txt"));
    if (!ok) {
      std::fprintf(stderr, "errore alla pagina %s\n", nome.c_str());
      return 1;
    }
    ++pagine;
    byte += letti;
  }
  std::printf("%zu pagine, %zu byte\n", pagine, byte);
  return 0;
}
