// Unit tests of libre: the word rule and the word files, the page text, the
// tokenizer, both filters (also against the plain quadratic scans they
// replace), the hash, the index chains, the chain search, the query read and
// the scratch file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "libre.hpp"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Every test of this fixture runs in a fresh directory of its own, which is
// also the working directory, since some routines use fixed file names.
class CartellaDiProva : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device caso;
    do {
      cartella_ = fs::temp_directory_path() / ("motore_unit_" + std::to_string(caso()));
    } while (!fs::create_directory(cartella_));
    precedente_ = fs::current_path();
    fs::current_path(cartella_);
  }

  void TearDown() override {
    fs::current_path(precedente_);
    std::error_code errore;
    fs::remove_all(cartella_, errore);
  }

 private:
  fs::path cartella_;
  fs::path precedente_;
};

void scrivi(const std::string& nome, std::string_view byte) {
  std::ofstream file(nome, std::ios::binary | std::ios::trunc);
  file.write(byte.data(), static_cast<std::streamsize>(byte.size()));
  ASSERT_TRUE(file.good()) << nome;
}

// Overwrites the start of an existing file without changing its identity or
// its length: the hardest change for a stamp-based cache to see.
void riscrivi_sul_posto(const std::string& nome, std::string_view byte) {
  ASSERT_EQ(fs::file_size(nome), byte.size()) << nome;
  std::fstream file(nome, std::ios::binary | std::ios::in | std::ios::out);
  file.write(byte.data(), static_cast<std::streamsize>(byte.size()));
  ASSERT_TRUE(file.good()) << nome;
}

// Replaces the file by another one, renamed over it.
void sostituisci(const std::string& nome, std::string_view byte) {
  scrivi(nome + ".nuovo", byte);
  fs::rename(nome + ".nuovo", nome);
}

std::string contenuto(const std::string& nome) {
  std::ifstream file(nome, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The Arresto that `azione` throws, or nothing.
std::optional<Arresto> arresto_di(const std::function<void()>& azione) {
  try {
    azione();
  } catch (const Arresto& arresto) {
    return arresto;
  }
  return std::nullopt;
}

// The words of `testo` by the word rule, written out here from its six bytes.
std::vector<std::string> parole_di_riferimento(std::string_view testo) {
  const std::string_view bianchi(" \t\n\v\f\r", 6);
  std::vector<std::string> parole;
  std::string parola;
  for (char c : testo) {
    if (bianchi.find(c) == std::string_view::npos) {
      parola += c;
    } else if (!parola.empty()) {
      parole.push_back(std::move(parola));
      parola.clear();
    }
  }
  if (!parola.empty()) parole.push_back(parola);
  return parole;
}

std::vector<std::string> come_stringhe(const Lista& lista, std::int64_t conteggio) {
  return {lista.begin(), lista.begin() + conteggio};
}

// A word list over words kept here: views in `lista`, then the null view.
struct ListaDiProva {
  explicit ListaDiProva(std::vector<std::string> parole_iniziali) : parole(std::move(parole_iniziali)) {
    for (const std::string& parola : parole) lista.push_back(parola);
    lista.emplace_back();
  }
  ListaDiProva(const ListaDiProva&) = delete;
  ListaDiProva& operator=(const ListaDiProva&) = delete;

  std::int64_t num() const { return static_cast<std::int64_t>(parole.size()); }

  std::vector<std::string> parole;
  Lista lista;
};

// What a filter must leave: `attese` in front, a null view in every slot
// from the count up to and including the old count.
void verifica_filtrata(const ListaDiProva& prova, std::int64_t conteggio, const std::vector<std::string>& attese) {
  ASSERT_EQ(conteggio, static_cast<std::int64_t>(attese.size()));
  EXPECT_EQ(come_stringhe(prova.lista, conteggio), attese);
  for (std::size_t i = attese.size(); i < prova.lista.size(); ++i) {
    EXPECT_EQ(prova.lista[i].data(), nullptr) << "slot " << i;
  }
}

// ---------------------------------------------------------------------------
// Word rule and byte classes
// ---------------------------------------------------------------------------

const std::string kBianchi = " \t\n\v\f\r";
// The tokenizer's delimiter set, 19 bytes.
const std::string kDelimitatori = " .,;:?()!'\xBB\xAB_-^\"=+\x92";

TEST(ClassiDiByte, WhiteSpaceIsExactlyTheSixBytes) {
  for (int b = 0; b < 256; ++b) {
    const bool atteso = kBianchi.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(is_white_space(static_cast<unsigned char>(b)), atteso) << "byte " << b;
  }
}

TEST(ClassiDiByte, DelimitersAreExactlyTheNineteenBytes) {
  ASSERT_EQ(kDelimitatori.size(), 19u);
  for (int b = 0; b < 256; ++b) {
    const bool atteso = kDelimitatori.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(is_delimiter(static_cast<unsigned char>(b)), atteso) << "byte " << b;
  }
  // The Windows-1252 quotation marks and the no-break space that are not.
  for (int b : {0x91, 0x93, 0x94, 0xA0}) EXPECT_FALSE(is_delimiter(static_cast<unsigned char>(b))) << b;
  for (int b : {0x92, 0xAB, 0xBB}) EXPECT_TRUE(is_delimiter(static_cast<unsigned char>(b))) << b;
}

// ---------------------------------------------------------------------------
// Word files: n_parole, testo_riga, parole_file, leggi_file
// ---------------------------------------------------------------------------

using FileDiParole = CartellaDiProva;

TEST_F(FileDiParole, CountsListsAndFindsWordsByPosition) {
  struct Caso {
    const char* descrizione;
    std::string byte;
    std::vector<std::string> parole;
  };
  const std::vector<Caso> casi = {
      {"names on lines, an empty line, leading blanks", "a.txt b.txt\n\n  c.txt", {"a.txt", "b.txt", "c.txt"}},
      {"CR LF line ends", "uno\r\ndue\r\n\r\ntre\r\n", {"uno", "due", "tre"}},
      {"every white-space byte", "\t\v\fa \t\n\v\f\rb\r", {"a", "b"}},
      {"a name listed twice", "x.txt y.txt x.txt", {"x.txt", "y.txt", "x.txt"}},
      {"NUL, 0x1A and high bytes are word bytes", "x\0y \x1A \xA0\xE8\xFF\n\x85"s, {"x\0y"s, "\x1A", "\xA0\xE8\xFF", "\x85"}},
      {"no final line break", "fine", {"fine"}},
      {"empty", "", {}},
      {"white space only", " \r\n\t\v\f ", {}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    scrivi("elenco.txt", caso.byte);
    EXPECT_EQ(n_parole("elenco.txt"), static_cast<std::int64_t>(caso.parole.size()));
    EXPECT_EQ(parole_file("elenco.txt"), caso.parole);
    for (std::size_t i = 0; i < caso.parole.size(); ++i) {
      EXPECT_EQ(testo_riga("elenco.txt", static_cast<std::int64_t>(i + 1)), caso.parole[i]);
    }
    EXPECT_EQ(testo_riga("elenco.txt", 0), std::nullopt);
    EXPECT_EQ(testo_riga("elenco.txt", static_cast<std::int64_t>(caso.parole.size() + 1)), std::nullopt);
    EXPECT_EQ(leggi_file("elenco.txt"), caso.byte);
  }
}

TEST_F(FileDiParole, AFileThatCannotBeReadHasNoWords) {
  fs::create_directory("cartella");
  for (const char* nome : {"assente.txt", "cartella"}) {
    SCOPED_TRACE(nome);
    testing::internal::CaptureStdout();
    const std::int64_t conteggio = n_parole(nome);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Non esiste il file\n");
    EXPECT_EQ(conteggio, 0);
    EXPECT_EQ(testo_riga(nome, 1), std::nullopt);
    EXPECT_EQ(parole_file(nome), std::nullopt);
    EXPECT_EQ(leggi_file(nome), std::nullopt);
  }
}

// Long files with words and white-space runs of every size, the buffer
// boundaries of the readers crossed again and again.
TEST_F(FileDiParole, LongFilesAgreeWithTheWordRule) {
  const std::string alfabeto = "ab\0\x1A\xE8\xFF.'"s;
  for (unsigned seme = 1; seme <= 4; ++seme) {
    std::mt19937 caso(seme);
    std::string byte;
    while (byte.size() < 600 * 1024) {
      const std::size_t parola = caso() % 50 == 0 ? 70000 + caso() % 70000 : 1 + caso() % 20;
      for (std::size_t i = 0; i < parola; ++i) byte += alfabeto[caso() % alfabeto.size()];
      const std::size_t bianchi = caso() % 80 == 0 ? 66000 + caso() % 1000 : 1 + caso() % 4;
      for (std::size_t i = 0; i < bianchi; ++i) byte += kBianchi[caso() % kBianchi.size()];
    }
    if (seme % 2 == 0) byte.pop_back();  // may end inside a word
    scrivi("pagina.txt", byte);
    const std::vector<std::string> attese = parole_di_riferimento(byte);
    SCOPED_TRACE("seed " + std::to_string(seme));
    EXPECT_EQ(parole_file("pagina.txt"), attese);
    EXPECT_EQ(n_parole("pagina.txt"), static_cast<std::int64_t>(attese.size()));
    EXPECT_EQ(testo_riga("pagina.txt", static_cast<std::int64_t>(attese.size())), attese.back());
    EXPECT_EQ(leggi_file("pagina.txt"), byte);

    const FileAperto file = apri_in_lettura("pagina.txt");
    ASSERT_TRUE(file);
    LettoreParole lettore(file.get());
    std::vector<std::string> lette;
    std::string parola;
    while (lettore.leggi(parola) == LettoreParole::Esito::parola) lette.push_back(parola);
    EXPECT_EQ(lette, attese);
  }
}

// ---------------------------------------------------------------------------
// LettoreParole
// ---------------------------------------------------------------------------

using Lettore = CartellaDiProva;

std::vector<std::string> tutte_le_parole(const std::string& nome) {
  const FileAperto file = apri_in_lettura(nome);
  LettoreParole lettore(file.get());
  std::vector<std::string> parole;
  std::string parola;
  while (lettore.leggi(parola) == LettoreParole::Esito::parola) parole.push_back(parola);
  return parole;
}

// Words and white space that end, begin or straddle the 64 KiB boundary of
// the reader's buffer, and words longer than the buffer.
TEST_F(Lettore, ReadsWordsWholeAcrossItsBufferBoundary) {
  constexpr std::size_t kBuffer = 64 * 1024;
  for (std::size_t taglio : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer, 3 * kBuffer + 7}) {
    SCOPED_TRACE("cut at " + std::to_string(taglio));
    const std::string lunga(taglio, 'x');
    scrivi("p.txt", lunga + " yy");
    EXPECT_EQ(tutte_le_parole("p.txt"), (std::vector<std::string>{lunga, "yy"}));
    scrivi("p.txt", std::string(taglio, ' ') + "zz");
    EXPECT_EQ(tutte_le_parole("p.txt"), std::vector<std::string>{"zz"});
    // Appended: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string at -O3.
    scrivi("p.txt", std::string("a").append(taglio - 2, '\n').append("b\r\n"));
    EXPECT_EQ(tutte_le_parole("p.txt"), (std::vector<std::string>{"a", "b"}));
    scrivi("p.txt", "w " + lunga);
    EXPECT_EQ(tutte_le_parole("p.txt"), (std::vector<std::string>{"w", lunga}));
  }
}

TEST_F(Lettore, EndOfFileLeavesTheWordAsItWasAndSeesAppendedBytes) {
  scrivi("p.txt", "uno  due\n");
  const FileAperto file = apri_in_lettura("p.txt");
  ASSERT_TRUE(file);
  LettoreParole lettore(file.get());
  EXPECT_TRUE(lettore.leggibile());
  std::string parola;
  ASSERT_EQ(lettore.leggi(parola), LettoreParole::Esito::parola);
  EXPECT_EQ(parola, "uno");
  ASSERT_EQ(lettore.leggi(parola), LettoreParole::Esito::parola);
  EXPECT_EQ(parola, "due");
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::fine);
  EXPECT_EQ(parola, "due");
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::fine);
  EXPECT_TRUE(lettore.leggibile());  // the end of a file is no error

  std::ofstream(("p.txt"), std::ios::binary | std::ios::app) << " tre";
  ASSERT_EQ(lettore.leggi(parola), LettoreParole::Esito::parola);
  EXPECT_EQ(parola, "tre");
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::fine);
}

TEST_F(Lettore, AnEmptyFileIsReadableAndHasNoWord) {
  scrivi("p.txt", "");
  const FileAperto file = apri_in_lettura("p.txt");
  LettoreParole lettore(file.get());
  EXPECT_TRUE(lettore.leggibile());
  std::string parola = "prima";
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::fine);
  EXPECT_EQ(parola, "prima");
}

TEST_F(Lettore, AReadErrorIsNotTheEndOfTheFile) {
  fs::create_directory("cartella");
  const FileAperto file = apri_in_lettura("cartella");
  if (!file) GTEST_SKIP() << "a directory cannot be opened as a file on this system";
  LettoreParole lettore(file.get());
  EXPECT_FALSE(lettore.leggibile());
  std::string parola = "prima";
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::errore);
  EXPECT_EQ(parola, "prima");
}

// ---------------------------------------------------------------------------
// Page text
// ---------------------------------------------------------------------------

const std::string kEsempio = "Ciao, mondo!\nL'acqua  calda.\n";
const std::string kEsempioPagina = "Ciao, mondo! L'acqua calda. ";

using TestoPagina = CartellaDiProva;

TEST_F(TestoPagina, IsTheWordsEachFollowedByOneBlank) {
  struct Caso {
    std::string file;
    std::string pagina;
  };
  const std::vector<Caso> casi = {
      {kEsempio, kEsempioPagina},
      {"Ciao, mondo!\r\nL'acqua  calda.\r\n", kEsempioPagina},
      {"\n\n  \tCiao,\vmondo!\f\fL'acqua\r\r\ncalda.", kEsempioPagina},
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"a\0b \x1A\xE0"s, "a\0b \x1A\xE0 "s},
      {"uno", "uno "},
      // Already a page text but for one byte: a leading form feed, a
      // closing blank missing, a doubled blank, a tab among single blanks.
      {"\funo due ", "uno due "},
      {"uno due", "uno due "},
      {"otto byt  e poi ancora ", "otto byt e poi ancora "},
      {"sette b  otto ", "sette b otto "},
      {"una riga di parole\tcon un tab e blank singoli ", "una riga di parole con un tab e blank singoli "},
      // Bytes whose low seven bits are white space are word bytes.
      {"\x89\x8a\x8b\x8c\x8d\xa0\x89\x8a\x8b\x8c x", "\x89\x8a\x8b\x8c\x8d\xa0\x89\x8a\x8b\x8c x "},
  };
  ASSERT_EQ(kEsempioPagina.size(), 28u);
  for (const Caso& caso : casi) {
    EXPECT_EQ(testo_pagina(caso.file), caso.pagina) << caso.file;
    scrivi("pagina.txt", caso.file);
    EXPECT_EQ(testostringa("pagina.txt"), caso.pagina) << caso.file;
  }
}

TEST_F(TestoPagina, APageThatCannotBeReadStopsTheRun) {
  fs::create_directory("cartella");
  for (const std::string nome : {"assente.txt", "cartella"}) {
    const auto arresto = arresto_di([&] { testostringa(nome); });
    ASSERT_TRUE(arresto) << nome;
    EXPECT_EQ(arresto->messaggio, "Non trovo il file " + nome + "\n");
    EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
  }
}

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

// The tokens, checked to be views into the text and followed by the null
// view, and each key checked against the key of the token's bytes. The text
// is cut in a heap buffer of its exact size, so that the address checker
// sees any read before its start or past its end.
std::vector<std::string> tokens_di(std::string_view html) {
  const std::unique_ptr<char[]> buffer(new char[html.size()]);
  std::copy(html.begin(), html.end(), buffer.get());
  const std::string_view testo(buffer.get(), html.size());
  Lista vet = {"vecchia", "lista"};  // what an earlier page left
  Chiavi chiavi = {1, 2, 3};
  const std::int64_t conteggio = taglia_token(testo, vet, chiavi);
  EXPECT_EQ(vet.size(), static_cast<std::size_t>(conteggio) + 1);
  EXPECT_EQ(vet.back().data(), nullptr);
  EXPECT_GE(chiavi.size(), static_cast<std::size_t>(conteggio));
  for (std::size_t i = 0; i < static_cast<std::size_t>(conteggio) && i < chiavi.size(); ++i) {
    const std::string_view token = vet[i];
    EXPECT_FALSE(token.empty());
    EXPECT_TRUE(token.data() >= testo.data() && token.data() + token.size() <= testo.data() + testo.size());
    EXPECT_EQ(chiavi[i], InsiemeParole::chiave(token)) << "token " << i << " of " << conteggio;
  }
  return come_stringhe(vet, conteggio);
}

TEST(Tokenizer, CutsTheWorkedExamplesAndEdgeCases) {
  struct Caso {
    const char* descrizione;
    std::string html;
    std::vector<std::string> tokens;
  };
  const std::vector<Caso> casi = {
      {"the 28-byte example", kEsempioPagina, {"Ciao,", "mondo", "L", "acqua", "calda"}},
      {"a first word of delimiters only", "-- ciao ", {"--", "ciao"}},
      {"the first word keeps every delimiter", "'(Ciao.mondo)' altro ", {"'(Ciao.mondo)'", "altro"}},
      {"a later word of delimiters only", "uno ?!... due ", {"uno", "due"}},
      {"blanks before the first word", "   primo secondo ", {"primo", "secondo"}},
      {"no final blank", "primo, secondo,terzo", {"primo,", "secondo", "terzo"}},
      {"NUL bytes are token bytes", "a\0b c\0 \0 "s, {"a\0b"s, "c\0"s, "\0"s}},
      {"guillemets and the right quotation mark cut", "x \xABvia\xBB l\x92" "acqua ", {"x", "via", "l", "acqua"}},
      {"other curly quotes and no-break space do not", "x \x91uno\x94 \x93" "due\xA0tre ", {"x", "\x91uno\x94", "\x93" "due\xA0tre"}},
      {"an empty page text", "", {}},
      {"blanks only", "   ", {}},
      {"one word", "parola ", {"parola"}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(tokens_di(caso.html), caso.tokens) << caso.descrizione;
  }
}

// Every byte between two letters: a delimiter cuts a later word in two and
// leaves the first word whole; any other byte is part of both.
TEST(Tokenizer, EveryByteCutsALaterWordExactlyWhenItIsADelimiter) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const bool delimitatore = kDelimitatori.find(byte) != std::string::npos;
    const std::vector<std::string> dopo_il_primo =
        delimitatore ? std::vector<std::string>{"x", "a", "b"} : std::vector<std::string>{"x", "a" + byte + "b"};
    EXPECT_EQ(tokens_di("x a" + byte + "b "), dopo_il_primo) << "byte " << b;
    if (b == ' ') continue;  // a blank ends the first word too
    EXPECT_EQ(tokens_di("a" + byte + "b c "), (std::vector<std::string>{"a" + byte + "b", "c"})) << "byte " << b;
  }
}

// A token of every length from 1 to 20, made of NUL, high and plain bytes,
// as the first token at the text's start, as a later token that ends
// within the text's first 8 bytes, and as the last bytes of the text.
TEST(Tokenizer, KeysOfTokensOfEveryLengthAtTheTextsEdges) {
  const std::string byte = "\0\x80\xFF\xE8" "a\x7F\x01z"s;
  for (std::size_t n = 1; n <= 20; ++n) {
    std::string parola;
    for (std::size_t i = 0; i < n; ++i) parola += byte[(i + n) % byte.size()];
    SCOPED_TRACE("length " + std::to_string(n));
    EXPECT_EQ(tokens_di(parola), (std::vector<std::string>{parola}));
    EXPECT_EQ(tokens_di(parola + " x "), (std::vector<std::string>{parola, "x"}));
    EXPECT_EQ(tokens_di("x " + parola), (std::vector<std::string>{"x", parola}));
    EXPECT_EQ(tokens_di("x." + parola + " "), (std::vector<std::string>{"x." + parola}));
    EXPECT_EQ(tokens_di("x ." + parola + ","), (std::vector<std::string>{"x", parola}));
    EXPECT_EQ(tokens_di("  " + parola + " y"), (std::vector<std::string>{parola, "y"}));
  }
}

// Seeded random page texts of bytes of every kind, delimiters among them:
// the key the tokenizer computes for each token is the key of its bytes.
TEST(Tokenizer, KeysOfEveryTokenOfGeneratedPages) {
  const std::string byte = " \0\x80\xFF\xAB\xBB\x92" "abc.,'-"s;
  std::mt19937 caso(3);
  std::int64_t token = 0;
  for (int pagina = 0; pagina < 400; ++pagina) {
    std::string html(caso() % 200, ' ');
    for (char& c : html) c = byte[caso() % byte.size()];
    // Runs of one byte make tokens longer than 8 bytes too.
    for (std::size_t i = 0; i + 12 < html.size(); i += 40) html.replace(i, 12, 12, html[i] == ' ' ? 'q' : html[i]);
    SCOPED_TRACE(html);
    token += static_cast<std::int64_t>(tokens_di(html).size());
  }
  EXPECT_GT(token, 4000);
}

using Parser = CartellaDiProva;

TEST_F(Parser, ReadsTheScratchFileBackAndCutsIt) {
  for (const std::string& sito : {kEsempioPagina, kEsempio, "Ciao, mondo!\r\nL'acqua  calda.\r\n"s}) {
    scrivi("sito.txt", sito);
    Lista vet;
    std::string html = "vecchio testo";
    const std::int64_t conteggio = parser(vet, html);
    EXPECT_EQ(html, kEsempioPagina);
    ASSERT_EQ(conteggio, 5);
    EXPECT_EQ(come_stringhe(vet, 5), (std::vector<std::string>{"Ciao,", "mondo", "L", "acqua", "calda"}));
    ASSERT_EQ(vet.size(), 6u);
    EXPECT_EQ(vet[5].data(), nullptr);
    EXPECT_EQ(vet[1].data(), html.data() + 6);  // views into html, not copies
  }
}

TEST_F(Parser, AnEmptyScratchFileGivesAnEmptyList) {
  scrivi("sito.txt", "");
  Lista vet = {"parola", "di", "prima"};
  std::string html;
  EXPECT_EQ(parser(vet, html), 0);
  ASSERT_EQ(vet.size(), 1u);
  EXPECT_EQ(vet[0].data(), nullptr);
}

TEST_F(Parser, AMissingScratchFileStopsTheRun) {
  Lista vet;
  std::string html;
  const auto arresto = arresto_di([&] { parser(vet, html); });
  ASSERT_TRUE(arresto);
  EXPECT_EQ(arresto->messaggio, "Non trovo il file sito.txt\n");
  EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
}

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------

InsiemeParole insieme_di(const std::vector<std::string>& parole) {
  InsiemeParole insieme;
  for (const std::string& parola : parole) insieme.inserisci(parola);
  return insieme;
}

TEST(FiltroParoleVuote, WorkedExampleAndEdgeCases) {
  struct Caso {
    const char* descrizione;
    std::vector<std::string> stop;
    std::vector<std::string> lista;
    std::vector<std::string> attese;
  };
  const std::vector<Caso> casi = {
      {"the worked example", {"il", "la", "di"}, {"il", "gatto", "di", "il", "il", "mare", "la"}, {"gatto", "mare"}},
      {"an empty list", {"il"}, {}, {}},
      {"one stop word in a row", {"il"}, {"il", "il", "il", "gatto"}, {"gatto"}},
      {"exact matches alone", {"il"}, {"Il", "ilo", "i", "il"}, {"Il", "ilo", "i"}},
      {"punctuation is compared too", {"il,"}, {"il", "il,", ",il"}, {"il", ",il"}},
      {"NUL and high bytes", {"a\0"s, "\xE8"}, {"a", "a\0"s, "\xE8", "\xE9", "a\0\0"s}, {"a", "\xE9", "a\0\0"s}},
      {"no stop words", {}, {"il", "la"}, {"il", "la"}},
      {"every word a stop word", {"a", "b"}, {"b", "a", "b"}, {}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    ListaDiProva prova(caso.lista);
    verifica_filtrata(prova, filtra_parole_vuote(prova.lista, prova.num(), insieme_di(caso.stop)), caso.attese);
  }
}

TEST(Confronta, WorkedExamplesAndEdgeCases) {
  struct Caso {
    std::vector<std::string> lista;
    std::vector<std::string> attese;
  };
  const std::vector<Caso> casi = {
      {{"casa", "mare", "casa", "sole", "mare", "casa"}, {"casa", "mare", "sole"}},
      {{"la", "casa", "casa", "casa"}, {"la", "casa"}},
      {{}, {}},
      {{"uno"}, {"uno"}},
      {{"x", "x", "x", "x", "x"}, {"x"}},
      {{"a", "b", "a", "b", "a", "b"}, {"a", "b"}},
      {{"Casa", "casa", "CASA", "casa"}, {"Casa", "casa", "CASA"}},
      {{"casa", "casale", "cas", "casa"}, {"casa", "casale", "cas"}},
      {{"a\0"s, "a", "a\0"s, "\xE8", "\xE8"}, {"a\0"s, "a", "\xE8"}},
  };
  InsiemeParole visti;  // reused, as from page to page
  for (const Caso& caso : casi) {
    ListaDiProva prova(caso.lista);
    const std::vector<std::string_view> prima(prova.lista.begin(), prova.lista.end());
    const std::int64_t conteggio = confronta(prova.lista, prova.num(), visti);
    verifica_filtrata(prova, conteggio, caso.attese);
    // The first occurrence is the one kept: the same view, not an equal one.
    for (std::int64_t i = 0; i < conteggio; ++i) {
      const std::string_view tenuta = prova.lista[static_cast<std::size_t>(i)];
      for (const std::string_view originale : prima) {
        if (originale == tenuta) {
          EXPECT_EQ(tenuta.data(), originale.data());
          break;
        }
      }
    }
  }
}

using FiltroDizionario = CartellaDiProva;

TEST_F(FiltroDizionario, FiltersWithTheWordsOfTheFile) {
  struct Caso {
    std::string dizionario;
    std::vector<std::string> attese;
  };
  const std::vector<std::string> lista = {"il", "gatto", "di", "il", "il", "mare", "la"};
  const std::vector<Caso> casi = {
      {"il la di", {"gatto", "mare"}},
      {"di\r\nla\r\nil\r\nil\r\n", {"gatto", "mare"}},
      {"\t\til\n\n", {"gatto", "di", "mare", "la"}},
      {"", lista},
      {" \n\r\t", lista},
      {"Il IL i l ilo gatt", lista},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.dizionario);
    scrivi("dizionario.txt", caso.dizionario);
    Dizionario dizionario;
    ListaDiProva prova(lista);
    verifica_filtrata(prova, make_dictionary(prova.lista, prova.num(), dizionario), caso.attese);
  }
}

TEST_F(FiltroDizionario, AMissingDictionaryStopsTheRunAndLeavesTheList) {
  fs::create_directory("cartella");
  for (const char* nome : {"dizionario.txt", "cartella"}) {
    for (const std::vector<std::string>& parole : {std::vector<std::string>{"il", "gatto"}, std::vector<std::string>{}}) {
      SCOPED_TRACE(nome);
      Dizionario dizionario(nome);
      ListaDiProva prova(parole);
      const auto arresto = arresto_di([&] { make_dictionary(prova.lista, prova.num(), dizionario); });
      ASSERT_TRUE(arresto);
      EXPECT_EQ(arresto->messaggio, "Non trovo il file dizionario.txt.\n");
      EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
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
  Dizionario dizionario;
  for (const Passo& passo : passi) {
    SCOPED_TRACE(passo.descrizione);
    passo.cambia();
    ListaDiProva prova({"il", "gatto", "la", "di", "mare"});
    std::int64_t conteggio = -1;
    const auto arresto = arresto_di([&] { conteggio = make_dictionary(prova.lista, prova.num(), dizionario); });
    if (!passo.attese) {
      ASSERT_TRUE(arresto);
      EXPECT_EQ(arresto->messaggio, "Non trovo il file dizionario.txt.\n");
      continue;
    }
    ASSERT_FALSE(arresto) << arresto->messaggio;
    verifica_filtrata(prova, conteggio, *passo.attese);
  }
}

// ---------------------------------------------------------------------------
// The filters against the plain scans they replace
// ---------------------------------------------------------------------------

// Removes the entry at `p`: every later entry moves down one slot and the
// slot freed at the end gets a null view.
void modello_rimuovi(Lista& argv, std::int64_t p, std::int64_t& n) {
  for (std::int64_t k = p; k <= n - 2; ++k) argv[static_cast<std::size_t>(k)] = argv[static_cast<std::size_t>(k + 1)];
  --n;
  argv[static_cast<std::size_t>(n)] = std::string_view{};
}

bool modello_uguali(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// One pass over the list for every stop word, in the file's order.
std::int64_t modello_parole_vuote(Lista& argv, std::int64_t num, const std::vector<std::string>& stop) {
  for (const std::string& parola : stop) {
    for (std::int64_t pos = 0; pos <= num - 1;) {
      if (modello_uguali(argv[static_cast<std::size_t>(pos)], parola)) {
        modello_rimuovi(argv, pos, num);
      } else {
        ++pos;
      }
    }
  }
  return num;
}

// Every entry against every other position of the list.
std::int64_t modello_confronta(Lista& argv, std::int64_t num) {
  for (std::int64_t i = 0; i <= num - 1; ++i) {
    for (std::int64_t l = 0; l <= num - 1;) {
      if (l != i && modello_uguali(argv[static_cast<std::size_t>(l)], argv[static_cast<std::size_t>(i)])) {
        modello_rimuovi(argv, l, num);
      } else {
        ++l;
      }
    }
  }
  return num;
}

// The first slot where two lists differ by view (address and length, so a
// kept entry must be the very same one), or "" when they are the same.
std::string differenza(const Lista& ottenuta, const Lista& attesa) {
  if (ottenuta.size() != attesa.size()) return "sizes differ";
  for (std::size_t i = 0; i < attesa.size(); ++i) {
    if (ottenuta[i].data() != attesa[i].data() || ottenuta[i].size() != attesa[i].size()) {
      return "slot " + std::to_string(i) + ": '" + std::string(ottenuta[i]) + "' instead of '" +
             std::string(attesa[i]) + "'" + (attesa[i].data() == nullptr ? " (null)" : "");
    }
  }
  return "";
}

// A seeded random page: short words over a small alphabet with NUL and high
// bytes, so that repeats abound, and a dictionary drawn from the same words.
struct CasoCasuale {
  explicit CasoCasuale(unsigned seme) : caso(seme) {
    const std::size_t lunghezza = caso() % 90;
    for (std::size_t i = 0; i < lunghezza; ++i) parole.push_back(parola());
    const std::size_t n_stop = caso() % 9;
    for (std::size_t i = 0; i < n_stop; ++i) stop.push_back(parola());
    for (const std::string& parola_stop : stop) {
      testo_dizionario += bianchi() + parola_stop;
    }
    testo_dizionario += bianchi();
  }

  std::string parola() {
    static const std::string alfabeto = "ab\0\xE8\xFF."s;
    // Now and then a long word, one of a few that differ in their last byte.
    if (caso() % 6 == 0) return "parolalunga" + std::string(1, alfabeto[caso() % alfabeto.size()]);
    std::string uscita(1 + caso() % 3, ' ');
    for (char& c : uscita) c = alfabeto[caso() % alfabeto.size()];
    return uscita;
  }

  std::string bianchi() {
    std::string uscita(caso() % 3, ' ');
    if (!testo_dizionario.empty()) uscita += ' ';  // words stay apart
    for (char& c : uscita) c = kBianchi[caso() % kBianchi.size()];
    return uscita;
  }

  // The word list, with a few slots past the null view that no filter may touch.
  Lista lista() const {
    Lista uscita(parole.begin(), parole.end());
    uscita.emplace_back();
    for (int i = 0; i < 3; ++i) uscita.push_back(kOltre);
    return uscita;
  }

  std::int64_t num() const { return static_cast<std::int64_t>(parole.size()); }

  static constexpr std::string_view kOltre = "oltre la fine";
  std::mt19937 caso;
  std::vector<std::string> parole;
  std::vector<std::string> stop;
  std::string testo_dizionario;
};

// "" when each of the first `num` keys is the key of the word in its slot.
std::string chiavi_sbagliate(const Lista& argv, const Chiavi& chiavi, std::int64_t num) {
  if (chiavi.size() < static_cast<std::size_t>(num)) return "fewer keys than words";
  for (std::size_t i = 0; i < static_cast<std::size_t>(num); ++i) {
    if (chiavi[i] != InsiemeParole::chiave(argv[i])) return "key of slot " + std::to_string(i);
  }
  return "";
}

using FiltriControModello = CartellaDiProva;

TEST_F(FiltriControModello, GiveTheResultsOfThePlainScansOnRandomLists) {
  InsiemeParole visti;  // reused across pages, as the page loop does
  for (unsigned seme = 1; seme <= 600; ++seme) {
    SCOPED_TRACE("seed " + std::to_string(seme));
    const CasoCasuale caso(seme);

    Lista modello = caso.lista();
    const std::int64_t num_modello = modello_parole_vuote(modello, caso.num(), caso.stop);

    Lista dall_insieme = caso.lista();
    EXPECT_EQ(filtra_parole_vuote(dall_insieme, caso.num(), insieme_di(caso.stop)), num_modello);
    ASSERT_EQ(differenza(dall_insieme, modello), "");

    scrivi("dizionario.txt", caso.testo_dizionario);
    Dizionario dizionario;
    Lista dal_file = caso.lista();
    EXPECT_EQ(make_dictionary(dal_file, caso.num(), dizionario), num_modello);
    ASSERT_EQ(differenza(dal_file, modello), "");

    // The keyed forms, as the page loop calls them: the same lists, and
    // each kept word's key moved along with it.
    Lista con_chiavi = caso.lista();
    Chiavi chiavi = chiavi_di(con_chiavi, caso.num());
    EXPECT_EQ(make_dictionary(con_chiavi, caso.num(), dizionario, chiavi), num_modello);
    ASSERT_EQ(differenza(con_chiavi, modello), "");
    ASSERT_EQ(chiavi_sbagliate(con_chiavi, chiavi, num_modello), "");
    Lista dall_insieme_con_chiavi = caso.lista();
    Chiavi chiavi_insieme = chiavi_di(dall_insieme_con_chiavi, caso.num());
    EXPECT_EQ(filtra_parole_vuote(dall_insieme_con_chiavi, caso.num(), insieme_di(caso.stop), chiavi_insieme),
              num_modello);
    ASSERT_EQ(differenza(dall_insieme_con_chiavi, modello), "");
    ASSERT_EQ(chiavi_sbagliate(dall_insieme_con_chiavi, chiavi_insieme, num_modello), "");

    // The duplicate filter after the stop-word filter, as in the page loop,
    // and on the whole list.
    const std::int64_t senza_doppi = modello_confronta(modello, num_modello);
    EXPECT_EQ(confronta(dal_file, num_modello, visti), senza_doppi);
    ASSERT_EQ(differenza(dal_file, modello), "");
    EXPECT_EQ(confronta(con_chiavi, num_modello, visti, chiavi), senza_doppi);
    ASSERT_EQ(differenza(con_chiavi, modello), "");
    ASSERT_EQ(chiavi_sbagliate(con_chiavi, chiavi, senza_doppi), "");

    Lista intera_modello = caso.lista();
    const std::int64_t intera_senza_doppi = modello_confronta(intera_modello, caso.num());
    Lista intera = caso.lista();
    EXPECT_EQ(confronta(intera, caso.num(), visti), intera_senza_doppi);
    ASSERT_EQ(differenza(intera, intera_modello), "");
    Lista intera_con_chiavi = caso.lista();
    Chiavi chiavi_intera = chiavi_di(intera_con_chiavi, caso.num());
    EXPECT_EQ(confronta(intera_con_chiavi, caso.num(), visti, chiavi_intera), intera_senza_doppi);
    ASSERT_EQ(differenza(intera_con_chiavi, intera_modello), "");
    ASSERT_EQ(chiavi_sbagliate(intera_con_chiavi, chiavi_intera, intera_senza_doppi), "");
  }
}

// ---------------------------------------------------------------------------
// ContaParole
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Hash
// ---------------------------------------------------------------------------

TEST(SumOfAscii, WorkedValues) {
  struct Caso {
    std::string parola;
    int secchio;
  };
  const std::vector<Caso> casi = {
      {"a", 44},
      {"casa", 37},
      {"Casa", 5},
      {"pagina", 41},
      {"roma", 7},
      {"amor", 7},
      {"h", 51},
      {"\xE8", 51},
      {"citt\xE0", 2},
      {"", 0},
      {"a\0"s, 44},                      // NUL adds nothing
      {"\xFF", 127 % 53},                // low seven bits of the byte
      {"\x80", 0},
      {std::string(1000000, '\x7F'), 22},  // 127000000 % 53: no overflow
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(sum_of_ascii(caso.parola), caso.secchio) << caso.parola.substr(0, 10);
  }
}

// The sum is taken several bytes at a time: every length and every start
// within a buffer, so that no byte is counted twice or left out at a
// group's edges, and no byte next to the word is counted.
TEST(SumOfAscii, EqualsTheByteByByteSumAtEveryLengthAndOffset) {
  std::string buffer(64, '\0');
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>(0x5B * i + 0x11);
  const auto somma_semplice = [](std::string_view parola) {
    unsigned somma = 0;
    for (char c : parola) somma += static_cast<unsigned char>(c) & 0x7Fu;
    return static_cast<int>(somma % 53);
  };
  for (std::size_t inizio = 0; inizio < 9; ++inizio) {
    for (std::size_t n = 0; inizio + n <= buffer.size(); ++n) {
      const std::string_view parola(buffer.data() + inizio, n);
      EXPECT_EQ(sum_of_ascii(parola), somma_semplice(parola)) << "start " << inizio << ", length " << n;
      // The filing takes a short word's bucket from its key.
      EXPECT_EQ(secchio(parola, InsiemeParole::chiave(parola)), somma_semplice(parola))
          << "start " << inizio << ", length " << n;
    }
  }
}

// ---------------------------------------------------------------------------
// Index
// ---------------------------------------------------------------------------

using Nodo = std::pair<std::int64_t, std::string>;

std::vector<Nodo> catena(const elemento* p) {
  std::vector<Nodo> nodi;
  for (; p != nullptr; p = p->pun) nodi.emplace_back(p->inf, std::string(parola_di(*p)));
  return nodi;
}

TEST(Indice, AggiungiContattoMakesTheNewHead) {
  Archivio archivio;
  elemento* testa = aggiungiContatto(archivio, nullptr, 1, "casa");
  EXPECT_EQ(testa->inf, 1);
  EXPECT_EQ(testa->pun, nullptr);
  const std::string parola = "ca\0sa"s;
  elemento* nuova = aggiungiContatto(archivio, testa, 2, parola);
  EXPECT_EQ(nuova->pun, testa);
  EXPECT_EQ(nuova->inf, 2);
  EXPECT_EQ(parola_di(*nuova), parola);
  EXPECT_NE(nuova->parola, parola.data());  // the index keeps a copy of its own
  EXPECT_EQ(nuova->parola[parola.size()], ' ');
  EXPECT_EQ(catena(nuova), (std::vector<Nodo>{{2, "ca\0sa"s}, {1, "casa"}}));
  EXPECT_EQ(archivio.nodi(), 2);
  EXPECT_EQ(archivio.byte_parole(), 9u);
}

TEST(Indice, WorkedExampleChainOrder) {
  Indice indice;
  ListaDiProva pagina1({"casa", "roma", "amor"});
  archivia_pagina(indice, pagina1.lista, 1);
  ListaDiProva pagina2({"amor", "casa"});
  archivia_pagina(indice, pagina2.lista, 2);
  for (std::size_t b = 0; b < kSecchi; ++b) {
    if (b == 7) {
      EXPECT_EQ(catena(indice.lista[b]), (std::vector<Nodo>{{2, "amor"}, {1, "amor"}, {1, "roma"}}));
    } else if (b == 37) {
      EXPECT_EQ(catena(indice.lista[b]), (std::vector<Nodo>{{2, "casa"}, {1, "casa"}}));
    } else {
      EXPECT_EQ(indice.lista[b], nullptr) << "chain " << b;
    }
  }
}

TEST(Indice, APageWithoutWordsFilesNothing) {
  Indice indice;
  const Lista vuota = {std::string_view{}};
  archivia_pagina(indice, vuota, 1);
  for (const elemento* testa : indice.lista) EXPECT_EQ(testa, nullptr);
  EXPECT_EQ(indice.archivio.nodi(), 0);
}

// Many pages of words of every length, some far longer than a block of the
// word store: every chain holds exactly its words, newest first, intact
// after all the later filing.
TEST(Indice, KeepsEveryWordIntactThroughGrowth) {
  std::mt19937 caso(7);
  Indice indice;
  std::array<std::vector<Nodo>, kSecchi> attese;
  std::uint64_t byte = 0;
  std::int64_t nodi = 0;
  for (std::int64_t pagina = 1; pagina <= 12; ++pagina) {
    std::vector<std::string> parole;
    for (int i = 0; i < 2000; ++i) {
      const std::size_t lunghezza = caso() % 400 == 0 ? 60000 + caso() % 140000 : 1 + caso() % 30;
      std::string parola(lunghezza, ' ');
      for (char& c : parola) c = static_cast<char>(33 + caso() % 200);  // never a blank
      parole.push_back(std::move(parola));
    }
    ListaDiProva prova(parole);
    archivia_pagina(indice, prova.lista, pagina);
    for (const std::string& parola : parole) {
      auto& attesa = attese[static_cast<std::size_t>(sum_of_ascii(parola))];
      attesa.insert(attesa.begin(), Nodo{pagina, parola});
      byte += parola.size();
      ++nodi;
    }
  }
  for (std::size_t b = 0; b < kSecchi; ++b) {
    ASSERT_EQ(catena(indice.lista[b]), attese[b]) << "chain " << b;
  }
  EXPECT_EQ(indice.archivio.nodi(), nodi);
  EXPECT_EQ(indice.archivio.byte_parole(), byte);
}

// ---------------------------------------------------------------------------
// ricercaContatto
// ---------------------------------------------------------------------------

class Ricerca : public testing::Test {
 protected:
  // Pages 1 to 4: "casa" on 1, 2 and 4, its anagram and others in its chain.
  void SetUp() override {
    const std::vector<std::vector<std::string>> pagine = {
        {"casa", "casale", "acas"}, {"Casa", "casa", "cas"}, {"mare", "casa."}, {"saca", "casa", "a\0b"s}};
    for (std::size_t i = 0; i < pagine.size(); ++i) {
      ListaDiProva prova(pagine[i]);
      archivia_pagina(indice, prova.lista, static_cast<std::int64_t>(i + 1));
    }
  }

  std::string cerca(std::string_view parola) {
    std::string uscita = "prima|";
    ricercaContatto(indice.lista[static_cast<std::size_t>(sum_of_ascii(parola))], parola, nome, uscita);
    return uscita;
  }

  Indice indice;
  std::vector<std::int64_t> chieste;
  const NomePagina nome = [this](std::int64_t pagina) -> std::string_view {
    chieste.push_back(pagina);
    return nomi.at(static_cast<std::size_t>(pagina - 1));
  };
  const std::vector<std::string> nomi = {"uno.txt", "due.txt", "tre.txt", "quattro.txt"};
};

TEST_F(Ricerca, WritesOneLinePerPageInChainOrder) {
  EXPECT_EQ(cerca("casa"),
            "prima|Nella pagina quattro.txt abbiamo casa\n"
            "Nella pagina due.txt abbiamo casa\n"
            "Nella pagina uno.txt abbiamo casa\n");
  EXPECT_EQ(chieste, (std::vector<std::int64_t>{4, 2, 1}));
}

TEST_F(Ricerca, MatchesExactWordsOnly) {
  struct Caso {
    std::string parola;
    std::string uscita;
  };
  const std::vector<Caso> casi = {
      {"Casa", "Nella pagina due.txt abbiamo Casa\n"},
      {"casa.", "Nella pagina tre.txt abbiamo casa.\n"},
      {"a\0b"s, "Nella pagina quattro.txt abbiamo a\0b\n"s},
      {"cas", "Nella pagina due.txt abbiamo cas\n"},
      {"ca", "La parola \"ca\" non compare in nessuna pagina"},
      {"casal", "La parola \"casal\" non compare in nessuna pagina"},
      {"CASA", "La parola \"CASA\" non compare in nessuna pagina"},
      {"asac", "La parola \"asac\" non compare in nessuna pagina"},  // same chain, no match
      {"a\0"s, "La parola \"a\0\" non compare in nessuna pagina"s},
      {"zzz", "La parola \"zzz\" non compare in nessuna pagina"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(cerca(caso.parola), "prima|" + caso.uscita) << caso.parola;
  }
}

TEST(RicercaCatenaVuota, WritesTheNotFoundLine) {
  std::string uscita;
  ricercaContatto(nullptr, "parola", [](std::int64_t) { return std::string_view("mai"); }, uscita);
  EXPECT_EQ(uscita, "La parola \"parola\" non compare in nessuna pagina");
}

// ---------------------------------------------------------------------------
// leggi_parola
// ---------------------------------------------------------------------------

// A stream holding `byte`, read from its start.
std::FILE* flusso(std::string_view byte) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return nullptr;
  std::fwrite(byte.data(), 1, byte.size(), file);
  std::rewind(file);
  return file;
}

TEST(LeggiParola, SkipsWhiteSpaceAndLeavesTheNextByteUnread) {
  struct Caso {
    std::string ingresso;
    std::optional<std::string> parola;
    int dopo;  // the next byte of the stream, or EOF
  };
  const std::vector<Caso> casi = {
      {"casa\n", "casa", '\n'},
      {" \t\r\n\v\f\n\ncasa mare\n", "casa", ' '},
      {"casa", "casa", EOF},
      {"a\0b\xE8\x1A\tx"s, "a\0b\xE8\x1A"s, '\t'},
      {"casa.\r\n", "casa.", '\r'},
      {"", std::nullopt, EOF},
      {" \n\r\n\t", std::nullopt, EOF},
  };
  for (const Caso& caso : casi) {
    const FileAperto file(flusso(caso.ingresso));
    ASSERT_TRUE(file);
    EXPECT_EQ(leggi_parola(file.get()), caso.parola) << caso.ingresso;
    EXPECT_EQ(std::getc(file.get()), caso.dopo) << caso.ingresso;
  }
}

TEST(LeggiParola, ReadsOneWordAtATime) {
  const std::string lunga(100000, 'p');
  const FileAperto file(flusso("uno  due\n" + lunga + "\n"));
  ASSERT_TRUE(file);
  EXPECT_EQ(leggi_parola(file.get()), "uno");
  EXPECT_EQ(leggi_parola(file.get()), "due");
  EXPECT_EQ(leggi_parola(file.get()), lunga);
  EXPECT_EQ(leggi_parola(file.get()), std::nullopt);
}

// ---------------------------------------------------------------------------
// FileScrittura
// ---------------------------------------------------------------------------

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
  EXPECT_TRUE(fs::is_directory("sito.txt"));
}

TEST_F(Scrittura, OpenedAndNeverWrittenLeavesTheFileAsItWas) {
  scrivi("sito.txt", "vecchio");
  {
    FileScrittura sito;
    ASSERT_TRUE(sito.apri("sito.txt"));
  }
  EXPECT_EQ(contenuto("sito.txt"), "vecchio");
}

TEST(ScritturaDispositivo, AFullDiskIsAFailedWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  FileScrittura sito;
  ASSERT_TRUE(sito.apri("/dev/full"));
  EXPECT_FALSE(sito.scrivi_e_chiudi(kEsempioPagina));
}

}  // namespace
