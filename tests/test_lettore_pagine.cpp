// Unit tests of the page loop's reader: the page-list counter that follows
// every change of its file, with the message of a list that cannot be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

namespace fs = std::filesystem;

namespace {

using namespace aiuti;

using Conteggio = CartellaDiProva;

// One counter through a run in which the page list keeps changing: every
// count is the count of the file as it is then.
TEST_F(Conteggio, FollowsEveryChangeOfTheFile) {
  struct Passo {
    const char* descrizione;
    std::function<void()> cambia;
    std::int64_t atteso;
    const char* uscita;
  };
  const std::vector<Passo> passi = {
      {"first count", [] { scrivi("elenco.txt", "a b c"); }, 3, ""},
      {"unchanged", [] {}, 3, ""},
      {"grown", [] { scrivi("elenco.txt", "a b c d"); }, 4, ""},
      {"same size, in place", [] { riscrivi_sul_posto("elenco.txt", "ab cd e"); }, 3, ""},
      {"appended", [] { std::ofstream("elenco.txt", std::ios::binary | std::ios::app) << "\r\nf g"; }, 5, ""},
      {"shrunk", [] { scrivi("elenco.txt", "z"); }, 1, ""},
      {"replaced by another file", [] { sostituisci("elenco.txt", "x y"); }, 2, ""},
      {"removed", [] { fs::remove("elenco.txt"); }, 0, "Non esiste il file\n"},
      {"still missing", [] {}, 0, "Non esiste il file\n"},
      {"written again", [] { scrivi("elenco.txt", "uno"); }, 1, ""},
      {"a directory in its place", [] {
         fs::remove("elenco.txt");
         fs::create_directory("elenco.txt");
       }, 0,
       "Non esiste il file\n"},
      {"a file again", [] {
         fs::remove("elenco.txt");
         scrivi("elenco.txt", "p q");
       }, 2, ""},
  };
  ContaParole conta("elenco.txt");
  for (const Passo& passo : passi) {
    SCOPED_TRACE(passo.descrizione);
    passo.cambia();
    testing::internal::CaptureStdout();
    const std::int64_t conteggio = conta.conta();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), passo.uscita);
    EXPECT_EQ(conteggio, passo.atteso);
    testing::internal::CaptureStdout();
    EXPECT_EQ(n_parole("elenco.txt"), passo.atteso);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), passo.uscita);
  }
}

}  // namespace
