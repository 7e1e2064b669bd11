// What both fuzz targets share: a private scratch directory to work in, and
// a failed property ends the run as a crash, so libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "proprieta.hpp"

namespace principale {

inline std::filesystem::path& cartella() {
  static std::filesystem::path percorso;
  return percorso;
}

// The directory libFuzzer was started in: its corpus and artifact paths may
// be relative to it.
inline std::filesystem::path& di_partenza() {
  static std::filesystem::path percorso;
  return percorso;
}

inline void togli_cartella() {
  std::error_code errore;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), errore);
  std::filesystem::remove_all(cartella(), errore);
}

// The checks write fixed file names, so each fuzzing process gets a
// directory of its own, entered for each input only.
inline void crea_cartella(const char* nome_target) {
  std::string modello = (std::filesystem::temp_directory_path() / nome_target).string() + "-XXXXXX";
  if (mkdtemp(modello.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  cartella() = modello;
  di_partenza() = std::filesystem::current_path();
  std::atexit(togli_cartella);
}

inline void controlla(Violazioni (*controllo)(std::string_view), const std::uint8_t* dati, std::size_t dimensione) {
  std::filesystem::current_path(cartella());
  const Violazioni violazioni = controllo({reinterpret_cast<const char*>(dati), dimensione});
  std::filesystem::current_path(di_partenza());
  if (violazioni.empty()) return;
  for (const std::string& violazione : violazioni) std::fprintf(stderr, "property failed: %s\n", violazione.c_str());
  std::abort();
}

}  // namespace principale
