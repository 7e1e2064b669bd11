// Unit tests of the word readers: the word count, the word at a position and
// the word list of a file, whole-file reads, the word reader, and the read
// of the query word.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "aiuti_unita.hpp"
#include "causa.hpp"
#include "libre.hpp"
#include "sorveglianza.hpp"
#include "spazio_file.hpp"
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
      // A byte order mark at the start is no part of the first name.
      {"a byte order mark", "\xEF\xBB\xBF" "a.txt b.txt\n", {"a.txt", "b.txt"}},
      {"a byte order mark, then a line break", "\xEF\xBB\xBF\r\nuno", {"uno"}},
      {"a byte order mark alone", "\xEF\xBB\xBF", {}},
      {"a second mark is a name's bytes", "\xEF\xBB\xBF\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},
      {"a mark after the start is a name's bytes", " \xEF\xBB\xBF" "a b\xEF\xBB\xBF", {"\xEF\xBB\xBF" "a", "b\xEF\xBB\xBF"}},
      {"part of a mark is a name's bytes", "\xEF\xBBx", {"\xEF\xBBx"}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    scrivi("elenco.txt", caso.byte);
    EXPECT_EQ(n_parole("elenco.txt"), static_cast<std::int64_t>(caso.parole.size()));
    EXPECT_EQ(ContaParole("elenco.txt").conta(), static_cast<std::int64_t>(caso.parole.size()));
    EXPECT_EQ(parole_file("elenco.txt"), caso.parole);
    {
      FileAperto file = apri_in_lettura("elenco.txt");
      ASSERT_TRUE(file);
      LettoreParole lettore(file);
      std::vector<std::string> lette;
      std::string parola;
      while (lettore.leggi(parola) == LettoreParole::Esito::parola) lette.push_back(parola);
      EXPECT_EQ(lette, caso.parole);
    }
    for (std::size_t i = 0; i < caso.parole.size(); ++i) {
      EXPECT_EQ(testo_riga("elenco.txt", static_cast<std::int64_t>(i + 1)), caso.parole[i]);
    }
    EXPECT_EQ(testo_riga("elenco.txt", 0), std::nullopt);
    EXPECT_EQ(testo_riga("elenco.txt", static_cast<std::int64_t>(caso.parole.size() + 1)), std::nullopt);
    EXPECT_EQ(leggi_file("elenco.txt"), caso.byte);
  }
}

// The count says so on standard output, and gives the system's reason on
// standard error; the file readers leave it in errno.
TEST_F(FileDiParole, AFileThatCannotBeReadHasNoWords) {
  fs::create_directory("cartella");
  // Cut at its NUL byte, the last name would name a file that is there.
  scrivi("presente.txt", "uno due");
  const struct {
    std::string nome;
    int errore;
    std::string riga;  // on standard error
  } casi[] = {
      {"assente.txt", ENOENT, "motore_ricerca: assente.txt: file o cartella inesistente\n"},
      // The Windows runtime does not open a directory as a file.
      {"cartella", kErroreCartella, "motore_ricerca: cartella: "s + ragione(kErroreCartella) + "\n"},
      {"presente.txt\0altro"s, ENOENT, "motore_ricerca: presente.txt?altro: file o cartella inesistente\n"},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(testing::PrintToString(caso.nome));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::int64_t conteggio = n_parole(caso.nome);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Non esiste il file\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), caso.riga);
    EXPECT_EQ(conteggio, 0);
    EXPECT_EQ(testo_riga(caso.nome, 1), std::nullopt);
    EXPECT_EQ(parole_file(caso.nome), std::nullopt);
    errno = 0;
    EXPECT_EQ(leggi_file(caso.nome), std::nullopt);
    EXPECT_EQ(errno, caso.errore);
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

    FileAperto file = apri_in_lettura("pagina.txt");
    ASSERT_TRUE(file);
    LettoreParole lettore(file);
    std::vector<std::string> lette;
    std::string parola;
    while (lettore.leggi(parola) == LettoreParole::Esito::parola) lette.push_back(parola);
    EXPECT_EQ(lette, attese);
  }
}

// Whole-file reads of every size around the reader's growth steps (64 KiB,
// then the file's length) and the 4 KiB page size, after a larger file and
// before it: each gives exactly the file's bytes, whatever the reader held
// before.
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
    SpazioFile letti;
    aiuti::assegna(letti, "avanzi di prima");
    leggi_pagina("pagina.txt", letti);
    EXPECT_EQ(letti.vista(), byte);
    std::string testo;
    testostringa("pagina.txt", testo);
    std::string atteso;
    testo_pagina(byte, atteso);
    EXPECT_EQ(testo, atteso);
  }
}

// A file larger than the reader's first buffer is read into storage of its
// length and the one byte more that finds its end, not through every
// doubling, which would hold up to twice the file.
TEST_F(FileDiParole, ALargeFileIsReadIntoStorageOfItsLength) {
  constexpr std::size_t kBuffer = 64 * 1024;
  std::mt19937 caso(12);
  for (const std::size_t misura : {kBuffer + 1, 4 * kBuffer + 4093, std::size_t{3} << 20}) {
    SCOPED_TRACE("size " + std::to_string(misura));
    std::string byte(misura, '\0');
    for (char& c : byte) c = static_cast<char>(caso());
    scrivi("pagina.txt", byte);
    SpazioFile letti;
    leggi_pagina("pagina.txt", letti);
    EXPECT_EQ(letti.vista(), byte);
    EXPECT_EQ(letti.capacity(), misura + 1);
  }
}

// ---------------------------------------------------------------------------
// LettoreParole
// ---------------------------------------------------------------------------

using Lettore = CartellaDiProva;

std::vector<std::string> tutte_le_parole(const std::string& nome) {
  FileAperto file = apri_in_lettura(nome);
  LettoreParole lettore(file);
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
  FileAperto file = apri_in_lettura("p.txt");
  ASSERT_TRUE(file);
  LettoreParole lettore(file);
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
  FileAperto file = apri_in_lettura("p.txt");
  LettoreParole lettore(file);
  EXPECT_TRUE(lettore.leggibile());
  std::string parola = "prima";
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::fine);
  EXPECT_EQ(parola, "prima");
}

TEST_F(Lettore, AReadErrorIsNotTheEndOfTheFile) {
  fs::create_directory("cartella");
  FileAperto file = apri_in_lettura("cartella");
  if (!file) GTEST_SKIP() << "a directory cannot be opened as a file on this system";
  LettoreParole lettore(file);
  EXPECT_FALSE(lettore.leggibile());
  EXPECT_EQ(lettore.errore_lettura(), EISDIR);
  std::string parola = "prima";
  EXPECT_EQ(lettore.leggi(parola), LettoreParole::Esito::errore);
  EXPECT_EQ(parola, "prima");
  EXPECT_EQ(lettore.errore_lettura(), EISDIR);
}


#ifndef _WIN32
// A pipe gives its bytes as they are written, in pieces: a reading ends only
// at its end, and a byte order mark cut between two pieces is still one.
TEST_F(Lettore, APipeIsReadWholeWhateverPiecesItComesIn) {
  const std::vector<std::string> pezzi = {"\xEF", "\xBB\xBF" "uno du", "e\n", " tre"};
  std::string tutto;
  for (const std::string& pezzo : pezzi) tutto += pezzo;
  for (const bool a_parole : {false, true}) {
    SCOPED_TRACE(a_parole ? "LettoreParole" : "leggi_file");
    ASSERT_EQ(mkfifo("tubo", 0600), 0);
    sorveglianza::sorvegliato_qui([&] {
      // Each piece once the reader has taken the one before, as it waits
      // for more.
      std::thread scrittore([&] {
        const int fd = open("tubo", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (const std::string& pezzo : pezzi) {
          EXPECT_EQ(write(fd, pezzo.data(), pezzo.size()), static_cast<ssize_t>(pezzo.size()));
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fd);
      });
      if (a_parole) {
        EXPECT_EQ(tutte_le_parole("tubo"), (std::vector<std::string>{"uno", "due", "tre"}));
      } else {
        EXPECT_EQ(leggi_file("tubo"), tutto);
      }
      scrittore.join();
    });
    fs::remove("tubo");
  }
}
#endif

// ---------------------------------------------------------------------------
// leggi_parola
// ---------------------------------------------------------------------------

// A stream holding `byte`, read from its start.
// A C stream, as standard input is one.
struct ChiudiFlusso {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Flusso = std::unique_ptr<std::FILE, ChiudiFlusso>;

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
    const Flusso file(flusso(caso.ingresso));
    ASSERT_TRUE(file);
    EXPECT_EQ(leggi_parola(file.get()), caso.parola) << caso.ingresso;
    EXPECT_EQ(std::getc(file.get()), caso.dopo) << caso.ingresso;
  }
}

TEST(LeggiParola, ReadsOneWordAtATime) {
  const std::string lunga(100000, 'p');
  const Flusso file(flusso("uno  due\n" + lunga + "\n"));
  ASSERT_TRUE(file);
  EXPECT_EQ(leggi_parola(file.get()), "uno");
  EXPECT_EQ(leggi_parola(file.get()), "due");
  EXPECT_EQ(leggi_parola(file.get()), lunga);
  EXPECT_EQ(leggi_parola(file.get()), std::nullopt);
}

}  // namespace
