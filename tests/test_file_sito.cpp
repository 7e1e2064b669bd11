// Unit tests of the scratch file: its writer, the identity that makes a page
// that is the open scratch file read empty, and a device in its place.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using namespace aiuti;

using Scrittura = CartellaDiProva;

TEST_F(Scrittura, LeavesExactlyTheTextWhateverTheFileHeldBefore) {
  std::string grande(300000, ' ');
  std::mt19937 caso(3);
  for (char& c : grande) c = static_cast<char>(caso());
  const std::vector<std::optional<std::string>> prima = {
      std::nullopt, ""s, "ab"s, std::string(28, 'x'), std::string(5000, 'y'), grande + grande};
  const std::vector<std::string> testi = {kEsempioPagina, "", "a\0\x1A\xFF\r\n"s, grande};
  for (const auto& vecchio : prima) {
    for (const std::string& testo : testi) {
      SCOPED_TRACE("before: " + (vecchio ? std::to_string(vecchio->size()) + " bytes" : "missing"s) +
                   ", text of " + std::to_string(testo.size()));
      std::error_code errore;
      fs::remove("sito.txt", errore);
      if (vecchio) scrivi("sito.txt", *vecchio);
      FileScrittura sito;
      ASSERT_TRUE(sito.apri("sito.txt"));
      ASSERT_TRUE(sito.scrivi_e_chiudi(testo));
      EXPECT_EQ(contenuto("sito.txt"), testo);
    }
  }
}

TEST_F(Scrittura, RewritesOnePageAfterAnother) {
  for (const std::string& testo : {"lunga pagina di prova "s, "corta "s, ""s, kEsempioPagina}) {
    FileScrittura sito;
    ASSERT_TRUE(sito.apri("sito.txt"));
    ASSERT_TRUE(sito.scrivi_e_chiudi(testo));
    EXPECT_EQ(contenuto("sito.txt"), testo);
  }
}

TEST_F(Scrittura, ADirectoryInItsPlaceCannotBeOpened) {
  fs::create_directory("sito.txt");
  FileScrittura sito;
  EXPECT_FALSE(sito.apri("sito.txt"));
  EXPECT_EQ(sito.errore(), kErroreCartella);
  EXPECT_TRUE(fs::is_directory("sito.txt"));
}

TEST_F(Scrittura, ANameWithANulByteIsNotOpened) {
  scrivi("sito.txt", "vecchio");
  FileScrittura sito;
  EXPECT_FALSE(sito.apri("sito.txt\0altro"s));
  EXPECT_EQ(sito.errore(), ENOENT);
  EXPECT_EQ(contenuto("sito.txt"), "vecchio");
}

TEST_F(Scrittura, OpenedAndNeverWrittenLeavesTheFileAsItWas) {
  scrivi("sito.txt", "vecchio");
  {
    FileScrittura sito;
    ASSERT_TRUE(sito.apri("sito.txt"));
  }
  EXPECT_EQ(contenuto("sito.txt"), "vecchio");
}

// While the scratch file is open, a page that is that very file reads as the
// empty file an emptying open would have left, whatever name or link reaches
// it; any other file reads as it is, the same bytes or not.
TEST_F(Scrittura, APageThatIsTheOpenScratchFileReadsEmpty) {
  struct Caso {
    const char* descrizione;
    std::function<std::string()> nome;  // the page's name, made beside "sito.txt"
    std::string pagina;                 // its page text while the scratch file is open
  };
  const Caso casi[] = {
      {"its own name", [] { return "sito.txt"s; }, ""},
      {"a path through the directory", [] { return "./sito.txt"s; }, ""},
      {"an absolute path", [] { return fs::absolute("sito.txt").string(); }, ""},
      {"a hard link",
       [] {
         fs::create_hard_link("sito.txt", "fisso.txt");
         return "fisso.txt"s;
       },
       ""},
#ifndef _WIN32  // a symbolic link needs a privilege there
      {"a symbolic link",
       [] {
         fs::create_symlink("sito.txt", "simbolico.txt");
         return "simbolico.txt"s;
       },
       ""},
#endif
      {"a copy of its bytes",
       [] {
         scrivi("copia.txt", "vecchio testo");
         return "copia.txt"s;
       },
       "vecchio testo "},
      {"another file, longer",
       [] {
         scrivi("copia.txt", "vecchio testo e altro");
         return "copia.txt"s;
       },
       "vecchio testo e altro "},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    for (const char* nome : {"sito.txt", "fisso.txt", "simbolico.txt", "copia.txt"}) fs::remove(nome);
    scrivi("sito.txt", "vecchio testo");
    const std::string nome = caso.nome();
    FileScrittura sito;
    ASSERT_TRUE(sito.apri("sito.txt"));
    std::string pagina = "resto di un'altra pagina";
    testo_pagina_aperto(nome, pagina, sito);
    EXPECT_EQ(pagina, caso.pagina);
    // Read without the open scratch file, the page is what the file holds.
    testostringa(nome, pagina);
    EXPECT_EQ(pagina, caso.pagina.empty() ? "vecchio testo " : caso.pagina);
    ASSERT_TRUE(sito.scrivi_e_chiudi(pagina));
  }
}

TEST(ScritturaDispositivo, ADeviceTakesTheTextAndHasNoLengthToSet) {
#ifdef _WIN32
  const std::string dispositivo = "NUL";
#else
  const std::string dispositivo = "/dev/null";
#endif
  FileScrittura sito;
  ASSERT_TRUE(sito.apri(dispositivo));
  ASSERT_TRUE(sito.stato());
  EXPECT_FALSE(sito.stato()->regolare);
  EXPECT_TRUE(sito.scrivi_e_chiudi(kEsempioPagina));
}

TEST(ScritturaDispositivo, AFullDiskIsAFailedWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  FileScrittura sito;
  ASSERT_TRUE(sito.apri("/dev/full"));
  EXPECT_FALSE(sito.scrivi_e_chiudi(kEsempioPagina));
  EXPECT_EQ(sito.errore(), ENOSPC);
}

}  // namespace
