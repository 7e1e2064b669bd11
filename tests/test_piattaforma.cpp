// The files of the platform layer, run on every platform the program builds
// for: reading gives every byte as it is in the file, with no text mode's
// translation (CR LF stays CR LF, 0x1A does not end the file), writing puts
// every byte as it is, and the scratch file holds exactly the page text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "file_piattaforma.hpp"
#include "libre.hpp"

namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;

// Gives each test an empty directory of its own and helpers that reach a file in two ways: crea
// and byte_di use C++ binary streams, letto_da and scrivi_con go through apri_file. A test writes
// by one way and reads back by the other, so a translation made by apri_file's mode cannot cancel
// itself out.
class FilePiattaforma : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* prova = ::testing::UnitTest::GetInstance()->current_test_info();
    // A name of its own: other test runs may share the temporary directory.
    cartella_ = fs::temp_directory_path() / ("motore_piattaforma_" + std::string(prova->test_suite_name()) + "_" +
                                             prova->name() + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(cartella_);
    // create_directories accepts a directory that already exists, so without the removal before it
    // old files could stay in a reused one.
    fs::create_directories(cartella_);
  }
  void TearDown() override { fs::remove_all(cartella_); }

  std::string percorso(std::string_view nome) const { return (cartella_ / nome).string(); }

  // An existing file of that name is replaced, which the loops over cases rely on. The temporary
  // stream is closed at the end of its statement, so the bytes are in the file before the name is
  // returned.
  std::string crea(std::string_view nome, const std::string& byte) const {
    const std::string file_name = percorso(nome);
    std::ofstream(file_name, std::ios::binary) << byte;
    return file_name;
  }

  // A missing file gives an empty string too, so comparing with "" does not prove that the file
  // exists.
  static std::string byte_di(const std::string& file_name) {
    std::ifstream file(file_name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Everything that one fread after another gives for the file opened
  // for reading.
  static std::string letto_da(const std::string& file_name) {
    std::FILE* file = apri_file(file_name, ModoFile::lettura);
    EXPECT_NE(file, nullptr) << file_name;
    // The expectation above records the failure but does not leave the function, and fread must
    // not get a null pointer.
    if (file == nullptr) return {};
    std::string letti;
    // Small on purpose of the loop: "uno\rdue\r" has 8 bytes and comes as a block of 7, then one
    // of 1, then 0 ends it.
    char blocco[7];
    for (std::size_t n; (n = std::fread(blocco, 1, sizeof blocco, file)) > 0;) letti.append(blocco, n);
    EXPECT_EQ(std::ferror(file), 0);
    std::fclose(file);
    return letti;
  }

  // A failed ASSERT leaves only this helper; the calling test goes on to its own comparison.
  static void scrivi_con(const std::string& file_name, ModoFile modo, std::string_view testo) {
    std::FILE* file = apri_file(file_name, modo);
    ASSERT_NE(file, nullptr) << file_name;
    EXPECT_EQ(std::fwrite(testo.data(), 1, testo.size(), file), testo.size());
    // Buffered bytes may reach the file only here, so a write error can first show in fclose.
    EXPECT_EQ(std::fclose(file), 0);
  }

  fs::path cartella_;
};

struct CasoByte {
  const char* descrizione;
  std::string contenuto;
  // The words of contenuto, each followed by exactly one space, the last one included.
  std::string testo_pagina;
};

// The s suffix keeps the bytes after a NUL: "x\0y \0\r\n"s has 7 bytes, while a plain literal
// would end after x. "a\x1A" "b\x1A" is split because the hex escape would otherwise take in the
// b.
const CasoByte kCasiByte[] = {
    {"CR LF line ends", "Ciao, mondo!\r\nL'acqua  calda.\r\n"s, "Ciao, mondo! L'acqua calda. "s},
    {"a lone CR", "uno\rdue\r"s, "uno due "s},
    {"0x1A between words", "prima \x1A dopo\r\n"s, "prima \x1A dopo "s},
    {"0x1A inside a word and at the end", "a\x1A" "b\x1A"s, "a\x1A" "b\x1A "s},
    {"NUL bytes", "x\0y \0\r\n"s, "x\0y \0 "s},
    {"Windows-1252 bytes", "citt\xE0 \xABvia\xBB l\x92uomo\xA0s\xEC\r\n"s, "citt\xE0 \xABvia\xBB l\x92uomo\xA0s\xEC "s},
};

TEST_F(FilePiattaforma, ReadingGivesEveryByteAsItIsInTheFile) {
  for (const CasoByte& caso : kCasiByte) {
    SCOPED_TRACE(caso.descrizione);
    EXPECT_EQ(letto_da(crea("pagina.txt", caso.contenuto)), caso.contenuto);
  }
}

TEST_F(FilePiattaforma, PageTextAndCountSeeEveryWordOfTheFile) {
  for (const CasoByte& caso : kCasiByte) {
    SCOPED_TRACE(caso.descrizione);
    const std::string pagina = crea("pagina.txt", caso.contenuto);
    std::string testo;
    testostringa(pagina, testo);
    EXPECT_EQ(testo, caso.testo_pagina);
    // One space follows each word, so counting spaces counts words: 4 for "Ciao, mondo! L'acqua
    // calda. ". The 0xA0 byte separates nothing, so the Windows-1252 case has 3.
    EXPECT_EQ(n_parole(pagina), static_cast<std::int64_t>(std::count(caso.testo_pagina.begin(), caso.testo_pagina.end(), ' ')));
  }
}

TEST_F(FilePiattaforma, WritingPutsEveryByteAsItIs) {
  const std::string file_name = percorso("scritto.txt");
  const std::string testo = "uno\ndue\r\n\x1A tre\0\xFF\n"s;
  scrivi_con(file_name, ModoFile::creazione, testo);
  EXPECT_EQ(byte_di(file_name), testo);

  // Updating writes over the start and keeps the rest of the file.
  scrivi_con(file_name, ModoFile::aggiornamento, "UNO\n");
  // "UNO\n" covers the first 4 bytes, so the rest must still start at "due"; a mode that emptied
  // the file would leave only "UNO\n".
  EXPECT_EQ(byte_di(file_name), "UNO\n" + testo.substr(4));
}

TEST_F(FilePiattaforma, CreatingEmptiesAnExistingFile) {
  const std::string file_name = crea("scritto.txt", "un testo lungo\n");
  // Nothing is written, so opening the file must be what empties it.
  scrivi_con(file_name, ModoFile::creazione, "");
  EXPECT_EQ(byte_di(file_name), "");
}

TEST_F(FilePiattaforma, UpdatingDoesNotCreateAFile) {
  EXPECT_EQ(apri_file(percorso("assente.txt"), ModoFile::aggiornamento), nullptr);
  EXPECT_FALSE(fs::exists(percorso("assente.txt")));
}

TEST_F(FilePiattaforma, ReadingAMissingFileFails) {
  EXPECT_EQ(apri_file(percorso("assente.txt"), ModoFile::lettura), nullptr);
}

TEST_F(FilePiattaforma, LengthIsCutAndExtended) {
  const std::string file_name = crea("lungo.txt", "0123456789");
  ASSERT_TRUE(imposta_lunghezza(file_name, 4));
  EXPECT_EQ(byte_di(file_name), "0123");
  // Growing from 4 to 6 bytes must add two NULs, not bring back the "45" cut off before.
  ASSERT_TRUE(imposta_lunghezza(file_name, 6));
  EXPECT_EQ(byte_di(file_name), "0123\0\0"s);
  ASSERT_TRUE(imposta_lunghezza(file_name, 0));
  EXPECT_EQ(byte_di(file_name), "");
  EXPECT_FALSE(imposta_lunghezza(percorso("assente.txt"), 0));
}

struct CasoScrittura {
  const char* descrizione;
  std::string prima;  // the scratch file's bytes before the write
  std::string testo;
  std::string dopo;
};

TEST_F(FilePiattaforma, ScratchFileHoldsExactlyTheText) {
  // Were the old bytes merely overwritten, the first case would keep 72 of its 100 x after the 28
  // new bytes.
  const CasoScrittura casi[] = {
      {"the 28-byte page text over a longer file", std::string(100, 'x'), "Ciao, mondo! L'acqua calda. ",
       "Ciao, mondo! L'acqua calda. "},
      {"a longer text over a shorter file", "corto", "un testo pi\xF9 lungo \x1A ", "un testo pi\xF9 lungo \x1A "},
      {"an empty text", "qualcosa di vecchio", "", ""},
      {"NUL and CR bytes", "", "a\0b \r "s, "a\0b \r "s},
      {"line feeds", "1234567890", "a\nb\r\n", "a\nb\r\n"},
  };
  for (const CasoScrittura& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    const std::string file_name = crea("sito.txt", caso.prima);
    FileScrittura sito;
    ASSERT_TRUE(sito.apri(file_name));
    ASSERT_TRUE(sito.scrivi_e_chiudi(caso.testo));
    // Read only after scrivi_e_chiudi has closed the file.
    EXPECT_EQ(byte_di(file_name), caso.dopo);
  }
}

TEST_F(FilePiattaforma, ScratchFileIsCreatedWhenMissing) {
  const std::string file_name = percorso("sito.txt");
  FileScrittura sito;
  ASSERT_TRUE(sito.apri(file_name));
  ASSERT_TRUE(sito.scrivi_e_chiudi("nuovo "));
  EXPECT_EQ(byte_di(file_name), "nuovo ");
}

TEST_F(FilePiattaforma, StampTellsAChangedFile) {
  EXPECT_FALSE(timbro_file(percorso("assente.txt")));

  const std::string primo = crea("primo.txt", "uno due");
  const auto timbro = timbro_file(primo);
  ASSERT_TRUE(timbro);
  EXPECT_EQ(timbro_file(primo), timbro);
  EXPECT_EQ(timbro->byte, 7);

  // The length goes from 7 to 11 bytes, so the two stamps differ in more than times that may lie
  // very close together.
  crea("primo.txt", "uno due tre");
  EXPECT_NE(timbro_file(primo), timbro);

  // Another file of the same bytes is another file.
  const std::string copia = crea("copia.txt", "uno due tre");
  EXPECT_NE(timbro_file(copia), timbro_file(primo));
}

TEST_F(FilePiattaforma, StampTimesAreOnTheSystemClock) {
  // A file written now was changed now, by the clock that tells whether a
  // stamp has settled: a file that keeps its stamp settles.
  const auto prima = std::chrono::system_clock::now();
  const auto timbro = timbro_file(crea("nuovo.txt", "uno"));
  ASSERT_TRUE(timbro);
  const std::int64_t adesso =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A minute of tolerance allows for a slow run or coarse file times, yet catches a count from
  // another epoch, such as the year 1601 of Windows file times.
  EXPECT_NEAR(static_cast<double>(timbro->modificato_s), static_cast<double>(adesso), 60.0);
  EXPECT_NEAR(static_cast<double>(timbro->cambiato_s), static_cast<double>(adesso), 60.0);
  // The nanoseconds are the part within the second, so they stay from 0 to 999,999,999.
  EXPECT_GE(timbro->modificato_ns, 0);
  EXPECT_LT(timbro->modificato_ns, 1'000'000'000);
  // Not by a time taken before the write, however slowly the test runs.
  EXPECT_FALSE(timbro_assestato(*timbro, prima));
  // Passing a time 10 seconds ahead stands in for waiting until the stamp settles.
  EXPECT_TRUE(timbro_assestato(*timbro, std::chrono::system_clock::now() + std::chrono::seconds(10)));
}

TEST_F(FilePiattaforma, StampOfADirectoryIsNotTheStampOfAFile) {
  fs::create_directory(percorso("cartella"));
  const auto cartella = timbro_file(percorso("cartella"));
  // A directory gets a stamp as well, so a stamp alone does not show that the path is a regular
  // file; modo tells them apart.
  ASSERT_TRUE(cartella);
  const auto file = timbro_file(crea("file.txt", ""));
  ASSERT_TRUE(file);
  EXPECT_NE(cartella->modo, file->modo);
}

}  // namespace
