// Unit tests of a failure's reason: the Italian texts of the errno values,
// the number for one the table lacks, and the one line on standard error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "causa.hpp"

using namespace std::string_literals;

namespace {

// The line scrivi_causa writes, read back from a temporary file.
std::string riga_di(std::string_view oggetto, int errore) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  scrivi_causa(file, oggetto, errore);
  std::rewind(file);
  std::string letta;
  for (int c; (c = std::getc(file)) != EOF;) letta += static_cast<char>(c);
  std::fclose(file);
  return letta;
}

TEST(Causa, TheCommonReasonsInItalian) {
  const struct {
    int errore;
    const char* testo;
  } casi[] = {
      {ENOENT, "file o cartella inesistente"},
      {EACCES, "permesso negato"},
      {EPERM, "operazione non permessa"},
      {EISDIR, "si tratta di una cartella"},
      {ENOTDIR, "il percorso contiene un file al posto di una cartella"},
      {ENOSPC, "spazio esaurito sul dispositivo"},
      {EIO, "errore di ingresso/uscita"},
      {EROFS, "file system in sola lettura"},
      {ENAMETOOLONG, "nome troppo lungo"},
      {EMFILE, "troppi file aperti dal programma"},
      {ENFILE, "troppi file aperti nel sistema"},
      {ENXIO, "dispositivo o indirizzo inesistente"},
      {EPIPE, "pipe chiusa dall'altro capo"},
      {EBADF, "descrittore chiuso o non valido"},
      {EFBIG, "file troppo grande"},
      {0, "causa non indicata dal sistema"},
#ifdef ELOOP
      {ELOOP, "troppi collegamenti simbolici"},
#endif
#ifdef EDQUOT
      {EDQUOT, "quota del disco superata"},
#endif
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.errore);
    ASSERT_NE(ragione(caso.errore), nullptr);
    EXPECT_STREQ(ragione(caso.errore), caso.testo);
    EXPECT_EQ(riga_di("sito.txt", caso.errore), "motore_ricerca: sito.txt: "s + caso.testo + "\n");
  }
}

// Every text is one plain ASCII line: it reads alike on every console,
// whatever its character set.
TEST(Causa, EveryTextIsOnePlainLine) {
  int noti = 0;
  for (int errore = 0; errore < 4096; ++errore) {
    const char* testo = ragione(errore);
    if (testo == nullptr) continue;
    ++noti;
    SCOPED_TRACE(errore);
    const std::string_view vista(testo);
    EXPECT_FALSE(vista.empty());
    for (const char c : vista) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << static_cast<int>(byte);
    }
  }
  EXPECT_GE(noti, 20);
}

TEST(Causa, AnUnknownValueGivesItsNumber) {
  constexpr int kIgnoto = 98765;
  ASSERT_EQ(ragione(kIgnoto), nullptr);
  EXPECT_EQ(riga_di("elenco.txt", kIgnoto), "motore_ricerca: elenco.txt: errore di sistema 98765\n");
  EXPECT_EQ(riga_di("elenco.txt", -3), "motore_ricerca: elenco.txt: errore di sistema -3\n");
}

// A name holds any byte but white space: a control byte (an escape
// sequence, a NUL) would break the line or the terminal, and shows as '?'.
TEST(Causa, ControlBytesOfTheNameShowAsQuestionMarks) {
  const struct {
    std::string oggetto;
    std::string mostrato;
  } casi[] = {
      {"", ""},
      {"citt\xE0.txt", "citt\xE0.txt"},
      {"a\0b.txt"s, "a?b.txt"},
      {"\x1B[2J\x7F", "?[2J?"},
      {"\x01\x02", "??"},
      {"cartella/pagina.txt", "cartella/pagina.txt"},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(testing::PrintToString(caso.oggetto));
    EXPECT_EQ(riga_di(caso.oggetto, ENOENT), "motore_ricerca: " + caso.mostrato + ": file o cartella inesistente\n");
  }
}

}  // namespace
