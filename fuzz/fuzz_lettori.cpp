// libFuzzer target: the word readers over an arbitrary page list.
#include "principale.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  principale::crea_cartella("motore_fuzz_lettori");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione) {
  principale::controlla(controlla_lettori, dati, dimensione);
  return 0;
}
