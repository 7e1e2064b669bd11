// Unit tests of the stop-word dictionary: the words of the file, a file that
// cannot be read, and one dictionary object through every change of the
// file, each seen at the next filtering.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

namespace fs = std::filesystem;

namespace {

using namespace aiuti;

using FiltroDizionario = CartellaDiProva;

// Builds a new Dizionario for each case, so no words read for one file can carry over into the
// next; the list is rebuilt too, because filtering changes it.
TEST_F(FiltroDizionario, FiltersWithTheWordsOfTheFile) {
  struct Caso {
    std::string dizionario;
    std::vector<std::string> attese;
  };
  const std::vector<std::string> lista = {"il", "gatto", "di", "il", "il", "mare", "la"};
  // Words may be split by blanks, tabs, CR or LF, and a repeated stop word changes nothing. A
  // match needs the whole word in the same case: "Il IL i l ilo gatt" removes neither "il" nor
  // "gatto", so all seven words stay. With "il" alone, its three occurrences go and four words are
  // left.
  const std::vector<Caso> casi = {
      {"il la di", {"gatto", "mare"}},
      {"di\r\nla\r\nil\r\nil\r\n", {"gatto", "mare"}},
      {"\t\til\n\n", {"gatto", "di", "mare", "la"}},
      {"", lista},
      {" \n\r\t", lista},
      {"Il IL i l ilo gatt", lista},
      // A byte order mark at the start is no part of the first stop word.
      {"\xEF\xBB\xBFil la di", {"gatto", "mare"}},
      {"\xEF\xBB\xBF\r\nil", {"gatto", "di", "mare", "la"}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.dizionario);
    scrivi("dizionario.txt", caso.dizionario);
    Dizionario dizionario;
    ListaDiProva prova(lista);
    verifica_filtrata(prova, make_dictionary(prova.lista, prova.num(), dizionario, prova.chiavi), caso.attese);
  }
}

// Covers two ways of failing, a name that does not exist and a name that is a directory, each with
// a filled list and an empty one: having nothing to filter does not excuse an unreadable
// dictionary.
TEST_F(FiltroDizionario, AMissingDictionaryStopsTheRunAndLeavesTheList) {
  fs::create_directory("cartella");
  for (const char* nome : {"dizionario.txt", "cartella"}) {
    for (const std::vector<std::string>& parole : {std::vector<std::string>{"il", "gatto"}, std::vector<std::string>{}}) {
      SCOPED_TRACE(nome);
      Dizionario dizionario(nome);
      ListaDiProva prova(parole);
      const auto arresto = arresto_di([&] { make_dictionary(prova.lista, prova.num(), dizionario, prova.chiavi); });
      ASSERT_TRUE(arresto);
      // The message and the reported object stay "dizionario.txt" even when the object was built
      // on "cartella"; just the error code tells the two cases apart.
      EXPECT_EQ(arresto->messaggio, "Non trovo il file dizionario.txt.\n");
      EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
      ASSERT_TRUE(arresto->causa);
      EXPECT_EQ(arresto->causa->oggetto, "dizionario.txt");
      EXPECT_EQ(arresto->causa->errore, nome == std::string("cartella") ? kErroreCartella : ENOENT);
      // The original count is passed because the stopped call returned none; the list must still
      // hold every word.
      verifica_filtrata(prova, prova.num(), parole);
    }
  }
}

// One dictionary object through a run in which the file keeps changing:
// every change shows at the next filtering.
TEST_F(FiltroDizionario, EveryChangeOfTheFileIsSeen) {
  struct Passo {
    const char* descrizione;
    std::function<void()> cambia;
    std::optional<std::vector<std::string>> attese;  // nothing: the run stops
  };
  // The order matters, since each step starts from the file the previous one left. "il" and "la"
  // are both two bytes long, so the in-place rewrite cannot be noticed by size alone.
  const std::vector<Passo> passi = {
      {"first reading", [] { scrivi("dizionario.txt", "il"); }, {{"gatto", "la", "di", "mare"}}},
      {"unchanged", [] {}, {{"gatto", "la", "di", "mare"}}},
      {"same size, in place", [] { riscrivi_sul_posto("dizionario.txt", "la"); }, {{"il", "gatto", "di", "mare"}}},
      {"grown", [] { scrivi("dizionario.txt", "la di"); }, {{"il", "gatto", "mare"}}},
      {"replaced by another file", [] { sostituisci("dizionario.txt", "gatto"); }, {{"il", "la", "di", "mare"}}},
      {"emptied", [] { scrivi("dizionario.txt", ""); }, {{"il", "gatto", "la", "di", "mare"}}},
      {"removed", [] { fs::remove("dizionario.txt"); }, std::nullopt},
      {"written again", [] { scrivi("dizionario.txt", "mare"); }, {{"il", "gatto", "la", "di"}}},
  };
  // Declared outside the loop so that whatever it keeps from one reading meets the next change,
  // including the recovery after "removed".
  Dizionario dizionario;
  for (const Passo& passo : passi) {
    SCOPED_TRACE(passo.descrizione);
    passo.cambia();
    ListaDiProva prova({"il", "gatto", "la", "di", "mare"});
    // Starts at -1, which no list length can equal, so a count that was never assigned cannot pass
    // for a result.
    std::int64_t conteggio = -1;
    const auto arresto =
        arresto_di([&] { conteggio = make_dictionary(prova.lista, prova.num(), dizionario, prova.chiavi); });
    if (!passo.attese) {
      ASSERT_TRUE(arresto);
      EXPECT_EQ(arresto->messaggio, "Non trovo il file dizionario.txt.\n");
      continue;
    }
    ASSERT_FALSE(arresto) << arresto->messaggio;
    verifica_filtrata(prova, conteggio, *passo.attese);
  }
}

}  // namespace
