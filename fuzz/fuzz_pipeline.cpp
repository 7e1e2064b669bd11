// libFuzzer target: the text pipeline, from page bytes to query answers.
#include "principale.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  principale::crea_cartella("motore_fuzz_pipeline");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione) {
  principale::controlla(controlla_pipeline, dati, dimensione);
  return 0;
}
