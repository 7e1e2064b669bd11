// A helper of the Windows build's console tests, started in the same console
// before and after the program: with an argument it sets the console's input
// and output code pages to it; in every case it prints them, as
// "codici:<input>/<output>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc > 1) {
    const auto codice = static_cast<UINT>(std::strtoul(argv[1], nullptr, 10));
    SetConsoleCP(codice);
    SetConsoleOutputCP(codice);
  }
  std::printf("codici:%u/%u\n", GetConsoleCP(), GetConsoleOutputCP());
  return 0;
}
