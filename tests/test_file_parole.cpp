// Unit tests of the word files: the byte classes, the word count, the word
// at a position and the word list of a file, the word reader, the page text,
// the page-list counter that follows every change of its file, and the
// scratch file's writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"
#include "modello.hpp"
#include "spazio_allineato.hpp"
#include "spazio_riusato.hpp"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using namespace aiuti;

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

// ---------------------------------------------------------------------------
// Word rule and byte classes
// ---------------------------------------------------------------------------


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
  // Cut at its NUL byte, the last name would name a file that is there.
  scrivi("presente.txt", "uno due");
  for (const std::string& nome : {"assente.txt"s, "cartella"s, "presente.txt\0altro"s}) {
    SCOPED_TRACE(testing::PrintToString(nome));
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

// Whole-file reads of every size around the reader's growth steps (64 KiB,
// then doubling) and the 4 KiB page size, after a larger file and before
// it: each gives exactly the file's bytes, whatever the reader held before.
TEST_F(FileDiParole, WholeFileReadsAreByteExactAtEverySize) {
  constexpr std::size_t kBuffer = 64 * 1024;
  const std::size_t misure[] = {0,           1,           4095,        4096,        4097,
                                kBuffer - 1, kBuffer,     kBuffer + 1, 2 * kBuffer, 4 * kBuffer + 4093,
                                3,           kBuffer + 1, 0};
  std::mt19937 caso(11);
  for (const std::size_t misura : misure) {
    SCOPED_TRACE("size " + std::to_string(misura));
    std::string byte(misura, '\0');
    for (char& c : byte) c = static_cast<char>(caso());
    scrivi("pagina.txt", byte);
    EXPECT_EQ(leggi_file("pagina.txt"), byte);
    SpazioAllineato letti;
    letti.assegna("avanzi di prima");
    leggi_pagina("pagina.txt", letti);
    EXPECT_EQ(letti.vista(), byte);
    std::string testo;
    testostringa("pagina.txt", testo);
    std::string atteso;
    testo_pagina(byte, atteso);
    EXPECT_EQ(testo, atteso);
  }
}

// ---------------------------------------------------------------------------
// SpazioAllineato
// ---------------------------------------------------------------------------

TEST(SpazioAllineato, KeepsItsBytesAsItGrows) {
  SpazioAllineato spazio;
  EXPECT_EQ(spazio.capacity(), 0u);
  spazio.cresci(100);
  ASSERT_GE(spazio.capacity(), 100u);
  std::string attesi;
  for (std::size_t i = 0; i < spazio.capacity(); ++i) attesi += static_cast<char>('a' + i % 26);
  std::memcpy(spazio.data(), attesi.data(), attesi.size());
  spazio.imposta_dimensione(attesi.size());
  for (int volta = 0; volta < 5; ++volta) {
    const std::size_t prima = spazio.capacity();
    spazio.cresci(1);
    EXPECT_EQ(spazio.capacity(), 2 * prima);  // doubled, not by the minimum
    EXPECT_EQ(spazio.vista(), attesi);
  }
  // The bytes in use never pass the capacity.
  spazio.imposta_dimensione(spazio.capacity() + 1);
  EXPECT_EQ(spazio.size(), spazio.capacity());
}

TEST(SpazioAllineato, AssignsSwapsAndMoves) {
  SpazioAllineato a;
  a.assegna("pagina uno");
  EXPECT_EQ(a.vista(), "pagina uno");
  a.assegna("");
  EXPECT_EQ(a.vista(), "");
  const std::string lunga(70000, 'x');
  SpazioAllineato b;
  b.assegna(lunga);
  a.assegna("corta");
  swap(a, b);
  EXPECT_EQ(a.vista(), lunga);
  EXPECT_EQ(b.vista(), "corta");
  SpazioAllineato c(std::move(a));
  EXPECT_EQ(c.vista(), lunga);
  EXPECT_EQ(a.capacity(), 0u);
  b = std::move(c);
  EXPECT_EQ(b.vista(), lunga);
  // Given back as any reused buffer is, past its bound.
  libera_se_grande(b, 1024);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.vista(), "");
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
  // One storage for every case, as from page to page: nothing of a longer
  // page text may be left behind.
  std::string pagina = std::string(500, '#');
  for (const Caso& caso : casi) {
    testo_pagina(caso.file, pagina);
    EXPECT_EQ(pagina, caso.pagina) << caso.file;
    scrivi("pagina.txt", caso.file);
    pagina.assign(300, '#');
    testostringa("pagina.txt", pagina);
    EXPECT_EQ(pagina, caso.pagina) << caso.file;
  }
}

// The page text is written eight bytes at a time, with runs of white space
// cut out within a run of eight and across two: every text of ten bytes
// over a word byte, a blank and a carriage return, then random texts over
// every kind of byte, each against the plain model: the first in one
// storage reused from text to text, the others each in new storage, so
// that a write past the page text's room meets the end of its allocation.
TEST(TestoPaginaModello, MatchesThePlainModelOnEveryText) {
  std::string pagina;
  std::string testo(10, ' ');
  const char tre[] = {'a', ' ', '\r'};
  for (int n = 0; n < 59049; ++n) {
    for (int k = 0, resto = n; k < 10; ++k, resto /= 3) testo[static_cast<std::size_t>(k)] = tre[resto % 3];
    testo_pagina(testo, pagina);
    ASSERT_EQ(pagina, modello::testo_pagina(testo)) << testo;
  }
  const std::string alfabeto = " \t\n\v\f\r  ab\0\x89\x8a\x8d\xa0\xe0\x1f\x0e\x08"s;
  std::mt19937 caso(7);
  for (int n = 0; n < 20000; ++n) {
    testo.resize(caso() % 100);
    for (char& c : testo) c = alfabeto[caso() % alfabeto.size()];
    std::string nuova;
    testo_pagina(testo, nuova);
    ASSERT_EQ(nuova, modello::testo_pagina(testo)) << testo;
  }
}

TEST_F(TestoPagina, APageThatCannotBeReadStopsTheRun) {
  fs::create_directory("cartella");
  scrivi("presente.txt", "parole");
  for (const std::string& nome : {"assente.txt"s, "cartella"s, "presente.txt\0altro"s}) {
    std::string pagina;
    SpazioAllineato byte;
    for (const auto& leggi : {std::function<void()>([&] { testostringa(nome, pagina); }),
                              std::function<void()>([&] { leggi_pagina(nome, byte); })}) {
      const auto arresto = arresto_di(leggi);
      ASSERT_TRUE(arresto) << nome;
      EXPECT_EQ(arresto->messaggio, "Non trovo il file " + nome + "\n");
      EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
    }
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

TEST_F(Scrittura, ANameWithANulByteIsNotOpened) {
  scrivi("sito.txt", "vecchio");
  FileScrittura sito;
  EXPECT_FALSE(sito.apri("sito.txt\0altro"s));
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
    testostringa(nome, pagina, sito);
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
}

}  // namespace
