// The file-system floor of an index build: the least work that keeps the
// scratch file's contract, and nothing else. Run in a corpus directory; for
// every name in elenco.txt it reads the page whole, makes sito.txt hold
// exactly those bytes (creating it when missing) and reads sito.txt back
// whole.
//
//   pavimento           writes in place, then sets the file's length
//   pavimento --tronca  empties the file by opening it with truncation, as
//                       the page loop taken literally does
//
// A benchmark tool for Linux; it uses POSIX calls directly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

bool scrivi_sito(const char* dati, std::size_t quanti, bool tronca) {
  const int fd = open("sito.txt", O_WRONLY | O_CREAT | (tronca ? O_TRUNC : 0), 0666);
  if (fd < 0) return false;
  bool ok = write(fd, dati, quanti) == static_cast<ssize_t>(quanti);
  if (!tronca) ok = ok && ftruncate(fd, static_cast<off_t>(quanti)) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tronca = argc > 1 && std::strcmp(argv[1], "--tronca") == 0;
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
  for (std::size_t i = 0; i < testo.size();) {
    while (i < testo.size() && spazio(testo[i])) ++i;
    if (i == testo.size()) break;
    const std::size_t inizio = i;
    while (i < testo.size() && !spazio(testo[i])) ++i;
    nome.assign(testo.substr(inizio, i - inizio));
    std::size_t letti = 0;
    std::size_t riletti = 0;
    if (!leggi_tutto(nome.c_str(), pagina, letti) || !scrivi_sito(pagina.data(), letti, tronca) ||
        !leggi_tutto("sito.txt", sito, riletti) || riletti != letti) {
      std::fprintf(stderr, "errore alla pagina %s\n", nome.c_str());
      return 1;
    }
    ++pagine;
    byte += letti;
  }
  std::printf("%zu pagine, %zu byte\n", pagine, byte);
  return 0;
}
