// What the unit tests of libre share: a working directory of their own, files
// written and changed in the ways a stamp-based cache finds hardest, the
// failure a call throws, word lists over words kept by the test, and the
// example page.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "composizione.hpp"
#include "libre.hpp"
#include "spazio_file.hpp"

namespace aiuti {

// The system's reason for a directory read as a file: POSIX opens it and
// its read fails; the Windows runtime refuses to open it.
#ifdef _WIN32
inline constexpr int kErroreCartella = EACCES;
#else
inline constexpr int kErroreCartella = EISDIR;
#endif

// Every test of this fixture runs in a fresh directory of its own, which is
// also the working directory, since some routines use fixed file names.
class CartellaDiProva : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::filesystem::path cartella_;
  std::filesystem::path precedente_;
};

void scrivi(const std::string& nome, std::string_view byte);

// Overwrites the start of an existing file without changing its identity or
// its length: the hardest change for a stamp-based cache to see.
void riscrivi_sul_posto(const std::string& nome, std::string_view byte);

// Replaces the file by another one, renamed over it.
void sostituisci(const std::string& nome, std::string_view byte);

std::string contenuto(const std::string& nome);

// The Arresto that `azione` throws, or nothing.
std::optional<Arresto> arresto_di(const std::function<void()>& azione);

// The first `conteggio` entries of the list.
std::vector<std::string> come_stringhe(const Lista& lista, std::int64_t conteggio);

// A word list over words kept here: views in `lista`, then the null view,
// and their keys.
struct ListaDiProva {
  explicit ListaDiProva(std::vector<std::string> parole_iniziali);
  ListaDiProva(const ListaDiProva&) = delete;
  ListaDiProva& operator=(const ListaDiProva&) = delete;

  std::int64_t num() const { return static_cast<std::int64_t>(parole.size()); }

  std::vector<std::string> parole;
  Lista lista;
  Chiavi chiavi;
};

// What a filter must leave in `prova`: `attese` in front, each with its own
// key, and a null view in every slot from the count `conteggio` up to and
// including the old count.
void verifica_filtrata(const ListaDiProva& prova, std::int64_t conteggio, const std::vector<std::string>& attese);

inline const std::string kBianchi = " \t\n\v\f\r";
// The tokenizer's delimiter set, 19 bytes.
inline const std::string kDelimitatori = " .,;:?()!'\xBB\xAB_-^\"=+\x92";

// Makes `spazio` hold a copy of `byte`, growing it as needed: a file's
// bytes without the file.
void assegna(SpazioFile& spazio, std::string_view byte);

// Every chain of the index, node by node: page number and word.
using Catene = std::vector<std::vector<std::pair<std::int64_t, std::string>>>;
Catene catene(const Indice& indice);

// The example page: a file and its 28-byte page text.
inline const std::string kEsempio = "Ciao, mondo!\nL'acqua  calda.\n";
inline const std::string kEsempioPagina = "Ciao, mondo! L'acqua calda. ";

}  // namespace aiuti
