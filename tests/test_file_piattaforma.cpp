// The files of the platform layer, run on every platform the program builds
// for: reading gives every byte as it is in the file, with no text mode's
// translation (CR LF stays CR LF, 0x1A does not end the file), writing puts
// every byte as it is, and the scratch file holds exactly the page text; a
// stamp follows its file and settles once the file has stayed unchanged for
// a time step; an open file's identity is the file's, whatever name reached
// it; no file is opened by a name that holds a NUL byte, and one refused for
// lack of descriptors is not reported missing. Every test runs in a
// directory of its own (CartellaDiProva).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "aiuti_unita.hpp"
#include "arresto.hpp"
#include "file_piattaforma.hpp"
#include "libre.hpp"

namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;

TimbroFile changed_at(std::int64_t modificato_s, std::int64_t cambiato_s) {
  TimbroFile stamp;
  stamp.modificato_s = modificato_s;
  stamp.cambiato_s = cambiato_s;
  return stamp;
}

TEST(TimbroFile, OnlyAFileChangedMoreThanATimeStepAgoIsSettled) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'000'000));
  struct Case {
    std::int64_t modificato_s, cambiato_s;
    bool settled;
  } cases[] = {
      {1'000'000 - 10, 1'000'000 - 10, true},
      {1'000'000 - 3, 1'000'000 - 3, true},
      {1'000'000 - 2, 1'000'000 - 2, false},
      {1'000'000, 1'000'000, false},
      {1'000'000 + 60, 1'000'000 + 60, false},  // a clock that runs ahead
      {1'000'000 - 10, 1'000'000, false},       // a recent change of the inode alone
      {1'000'000, 1'000'000 - 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timbro_assestato(changed_at(c.modificato_s, c.cambiato_s), now), c.settled)
        << c.modificato_s << " " << c.cambiato_s;
  }
}

TimbroFile stamp_at(std::int64_t modificato_s, std::int64_t modificato_ns, std::int64_t cambiato_s,
                   std::int64_t cambiato_ns) {
  TimbroFile stamp = changed_at(modificato_s, cambiato_s);
  stamp.modificato_ns = modificato_ns;
  stamp.cambiato_ns = cambiato_ns;
  return stamp;
}

// Times with parts below the second come from a fine file system: its
// stamp settles once its later time is kAssestamentoFine old, across a second's
// boundary too. A time on the second makes the stamp a coarse one, which
// settles by whole seconds as above.
TEST(TimbroFile, AFineStampSettlesWithinTheFineStep) {
  constexpr std::int64_t kMs = 1'000'000;
  static_assert(std::chrono::milliseconds(kAssestamentoFine).count() == 100, "the cases below are for 100 ms");
  // 1,000,000 s and 50 ms.
  const auto now = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(1'000'000) + std::chrono::milliseconds(50)));
  constexpr std::int64_t kS = 1'000'000;
  struct Case {
    const char* what;
    TimbroFile stamp;
    bool settled;
  } cases[] = {
      {"10 ms ago", stamp_at(kS, 40 * kMs, kS, 40 * kMs), false},
      {"99 ms ago, in the second before", stamp_at(kS - 1, 951 * kMs, kS - 1, 951 * kMs), false},
      {"100 ms ago, in the second before", stamp_at(kS - 1, 950 * kMs, kS - 1, 950 * kMs), true},
      {"one nanosecond short", stamp_at(kS - 1, 950 * kMs + 1, kS - 1, 950 * kMs + 1), false},
      {"a second and more ago", stamp_at(kS - 2, 1, kS - 2, 1), true},
      {"the inode changed 40 ms ago", stamp_at(kS - 10, 5 * kMs, kS, 10 * kMs), false},
      {"the data changed 40 ms ago", stamp_at(kS, 10 * kMs, kS - 10, 5 * kMs), false},
      {"ahead of the clock", stamp_at(kS + 1, 200 * kMs, kS + 1, 200 * kMs), false},
      {"ahead within the second", stamp_at(kS, 60 * kMs, kS, 60 * kMs), false},
      {"modified on the second, 1 s ago", stamp_at(kS - 1, 0, kS - 1, 7 * kMs), false},
      {"changed on the second, 2 s ago", stamp_at(kS - 2, 7 * kMs, kS - 2, 0), false},
      {"changed on the second, 3 s ago", stamp_at(kS - 3, 7 * kMs, kS - 3, 0), true},
      // Times far from now, as a damaged file system may give them: no
      // arithmetic on them may overflow.
      {"in 1601", stamp_at(-11'644'473'600, 1, -11'644'473'600, 1), true},
      {"at the least time, fine", stamp_at(INT64_MIN, 1, INT64_MIN, 1), true},
      {"at the greatest time, fine", stamp_at(INT64_MAX, 1, INT64_MAX, 1), false},
      {"at the least time, coarse", stamp_at(INT64_MIN, 0, INT64_MIN, 0), true},
      {"at the greatest time, coarse", stamp_at(INT64_MAX, 0, INT64_MAX, 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timbro_assestato(c.stamp, now), c.settled) << c.what;
  }
}

using TimbroDiFile = aiuti::CartellaDiProva;

TEST_F(TimbroDiFile, FollowsTheFileItDescribes) {
  const auto path = (fs::current_path() / "pagina.txt").string();
  EXPECT_FALSE(timbro_file(path));

  // A time taken before the write: by it the stamp has not settled,
  // however slowly the test runs.
  const auto before = std::chrono::system_clock::now();
  std::ofstream(path, std::ios::binary) << "abc";
  const auto first = timbro_file(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->byte, 3);
  EXPECT_EQ(timbro_file(path), first);
  EXPECT_FALSE(timbro_assestato(*first, before));
  EXPECT_TRUE(timbro_assestato(*first, std::chrono::system_clock::now() + std::chrono::seconds(10)));

  std::ofstream(path, std::ios::binary) << "abcd";
  const auto second = timbro_file(path);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
}

class IdentitaDiFile : public aiuti::CartellaDiProva {
 protected:
  void SetUp() override {
    CartellaDiProva::SetUp();
    fs::create_directories("sotto");
  }

  static std::string percorso(const std::string& nome) { return (fs::current_path() / nome).string(); }
  static void crea(const std::string& nome, const std::string& byte) {
    std::ofstream(percorso(nome), std::ios::binary | std::ios::trunc) << byte;
  }

  // Back to an empty directory with its subdirectory, for the next case.
  static void svuota() {
    for (const auto& voce : fs::directory_iterator(fs::current_path())) fs::remove_all(voce.path());
    fs::create_directories("sotto");
  }

  // What the file opened by `file_name` is, as it is while open.
  static std::optional<StatoFile> stato_di(const std::string& file_name, ModoFile modo = ModoFile::lettura) {
    const FileAperto file = apri_file(file_name, modo);
    EXPECT_TRUE(file) << file_name;
    if (!file) return std::nullopt;
    return stato_file(file);
  }

  static std::optional<IdentitaFile> identita_di(const std::string& file_name, ModoFile modo = ModoFile::lettura) {
    const auto stato = stato_di(file_name, modo);
    if (!stato) return std::nullopt;
    return stato->identita;
  }
};

TEST_F(IdentitaDiFile, IsTheFilesWhateverNameReachesIt) {
  struct Caso {
    const char* descrizione;
    std::function<std::string()> altro_nome;  // makes a name to open beside "pagina.txt"
    bool stesso_file;
  };
  const Caso casi[] = {
      {"the same name", [] { return percorso("pagina.txt"); }, true},
      {"a path through a directory and back",
       [] { return percorso("sotto/../pagina.txt"); }, true},
      {"a hard link",
       [] {
         fs::create_hard_link(percorso("pagina.txt"), percorso("sotto/fisso.txt"));
         return percorso("sotto/fisso.txt");
       },
       true},
      {"a copy of its bytes",
       [] {
         crea("copia.txt", "stesse parole");
         return percorso("copia.txt");
       },
       false},
      {"another file",
       [] {
         crea("altra.txt", "altre parole");
         return percorso("altra.txt");
       },
       false},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    crea("pagina.txt", "stesse parole");
    const std::string altro = caso.altro_nome();
    const auto prima = stato_di(percorso("pagina.txt"));
    const auto seconda = stato_di(altro, ModoFile::aggiornamento);
    ASSERT_TRUE(prima && seconda);
    EXPECT_TRUE(prima->regolare && seconda->regolare);
    EXPECT_EQ(prima->byte, 13);
    EXPECT_EQ(prima->identita == seconda->identita, caso.stesso_file);
    svuota();
  }
}

TEST_F(IdentitaDiFile, ASymbolicLinkIsTheFileItLeadsTo) {
  crea("pagina.txt", "parole");
  std::error_code errore;
  fs::create_symlink("pagina.txt", percorso("collegamento.txt"), errore);
  if (errore) GTEST_SKIP() << "no symbolic link can be made here: " << errore.message();
  const auto pagina = identita_di(percorso("pagina.txt"));
  const auto collegamento = identita_di(percorso("collegamento.txt"));
  ASSERT_TRUE(pagina && collegamento);
  EXPECT_EQ(*pagina, *collegamento);
}

TEST_F(IdentitaDiFile, FollowsTheFileNotItsName) {
  crea("pagina.txt", "prima");
  const auto prima = identita_di(percorso("pagina.txt"));
  // Written over, it is the same file, of its new length.
  crea("pagina.txt", "dopo, pi\xF9 lunga");
  const auto riscritta = stato_di(percorso("pagina.txt"));
  ASSERT_TRUE(riscritta);
  EXPECT_EQ(riscritta->identita, prima);
  EXPECT_EQ(riscritta->byte, 15);
  // Another file renamed over the name is another file; the first is kept
  // under a second name, so the system cannot hand its number on.
  fs::create_hard_link(percorso("pagina.txt"), percorso("tenuta.txt"));
  crea("nuova.txt", "dopo, pi\xF9 lunga");
  fs::rename(percorso("nuova.txt"), percorso("pagina.txt"));
  const auto dopo = identita_di(percorso("pagina.txt"));
  ASSERT_TRUE(prima && dopo);
  EXPECT_NE(*dopo, *prima);
  EXPECT_EQ(identita_di(percorso("tenuta.txt")), prima);
}

TEST_F(IdentitaDiFile, ADeviceIsNoRegularFile) {
#ifdef _WIN32
  const std::string dispositivo = "NUL";
#else
  const std::string dispositivo = "/dev/null";
#endif
  const auto stato = stato_di(dispositivo, ModoFile::aggiornamento);
  ASSERT_TRUE(stato);
  EXPECT_FALSE(stato->regolare);
  EXPECT_EQ(stato->byte, 0);
  crea("pagina.txt", "");
  EXPECT_NE(identita_di(percorso("pagina.txt")), stato->identita);
}

#ifndef _WIN32
// The open file is asked without a path where the kernel allows it, and with
// fstat otherwise: either way its identity, type and length are the ones
// stat(2) gives by name, so identities taken either way compare rightly.
TEST_F(IdentitaDiFile, IsWhatStatTellsByName) {
  crea("pagina.txt", "dodici byte!");
  for (const std::string& nome : {percorso("pagina.txt"), std::string("/dev/null"), fs::current_path().string() + "/."}) {
    SCOPED_TRACE(nome);
    struct stat info {};
    ASSERT_EQ(stat(nome.c_str(), &info), 0);
    const auto stato = stato_di(nome);
    ASSERT_TRUE(stato);
    EXPECT_EQ(stato->identita.dispositivo, static_cast<std::int64_t>(info.st_dev));
    EXPECT_EQ(stato->identita.numero, static_cast<std::int64_t>(info.st_ino));
    EXPECT_EQ(stato->regolare, S_ISREG(info.st_mode));
    EXPECT_EQ(stato->byte, S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0);
  }
}
#endif

// Cut at its NUL byte, the name would name another file: reading would open
// it, creating would empty it.
using AperturaFile = aiuti::CartellaDiProva;

TEST_F(AperturaFile, NoModeOpensANameWithANulByte) {
  const auto path = (fs::current_path() / "pagina.txt").string();
  std::ofstream(path, std::ios::binary) << "contenuto";
  for (const ModoFile modo : {ModoFile::lettura, ModoFile::aggiornamento, ModoFile::creazione}) {
    SCOPED_TRACE(static_cast<int>(modo));
    EXPECT_FALSE(apri_file(path + "\0altro"s, modo));
  }
  std::ifstream letto(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(letto), std::istreambuf_iterator<char>()), "contenuto");
}

#ifndef _WIN32
// With no descriptor left, no mode opens a file, and none takes the file
// for a missing one: the failure names the file, for standard error, and
// ends the run at once. A file to be created is not created.
TEST_F(AperturaFile, WithoutDescriptorsIsNoMissingFile) {
  const auto dir = fs::current_path();
  const std::string esistente = (dir / "esistente.txt").string();
  const std::string nuovo = (dir / "nuovo.txt").string();
  std::ofstream(esistente, std::ios::binary) << "contenuto";
  struct Caso {
    std::string file_name;
    ModoFile modo;
  };
  const Caso casi[] = {
      {esistente, ModoFile::lettura}, {esistente, ModoFile::aggiornamento}, {nuovo, ModoFile::creazione}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.file_name + " " + std::to_string(static_cast<int>(caso.modo)));
    // The lowest free descriptor made the limit: no new one can be had.
    const int libero = dup(0);
    ASSERT_GE(libero, 0);
    close(libero);
    rlimit prima{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &prima), 0);
    const rlimit stretto{static_cast<rlim_t>(libero), prima.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &stretto), 0);
    std::optional<Arresto> arresto;
    FileAperto file;
    try {
      file = apri_file(caso.file_name, caso.modo);
    } catch (const Arresto& a) {
      arresto = a;
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &prima), 0);
    file.chiudi();
    ASSERT_TRUE(arresto) << "opened, or reported missing";
    EXPECT_EQ(arresto->messaggio, "Troppi file aperti: non posso aprire il file " + caso.file_name + "\n");
    EXPECT_EQ(arresto->canale, Canale::errori);
    EXPECT_EQ(arresto->seguito, Seguito::nessuno);
  }
  EXPECT_FALSE(std::filesystem::exists(nuovo));
  // With descriptors again, the same files open.
  for (const Caso& caso : casi) {
    EXPECT_TRUE(apri_file(caso.file_name, caso.modo)) << caso.file_name;
  }
}
#endif

class FilePiattaforma : public aiuti::CartellaDiProva {
 protected:
  // Whole paths, as a caller elsewhere would pass them.
  static std::string percorso(std::string_view nome) { return (fs::current_path() / nome).string(); }

  static std::string crea(std::string_view nome, const std::string& byte) {
    const std::string file_name = percorso(nome);
    std::ofstream(file_name, std::ios::binary) << byte;
    return file_name;
  }

  static std::string byte_di(const std::string& file_name) {
    std::ifstream file(file_name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Everything that one read after another gives for the file opened
  // for reading.
  static std::string letto_da(const std::string& file_name) {
    FileAperto file = apri_file(file_name, ModoFile::lettura);
    EXPECT_TRUE(file) << file_name;
    if (!file) return {};
    std::string letti;
    char blocco[7];
    std::ptrdiff_t n;
    while ((n = file.leggi(blocco, sizeof blocco)) > 0) letti.append(blocco, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(file.chiudi());
    return letti;
  }

  static void scrivi_con(const std::string& file_name, ModoFile modo, std::string_view testo) {
    FileAperto file = apri_file(file_name, modo);
    ASSERT_TRUE(file) << file_name;
    EXPECT_TRUE(file.scrivi(testo));
    EXPECT_TRUE(file.chiudi());
  }
};

struct CasoByte {
  const char* descrizione;
  std::string contenuto;
  std::string testo_pagina;
};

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
  EXPECT_EQ(byte_di(file_name), "UNO\n" + testo.substr(4));
}

TEST_F(FilePiattaforma, CreatingEmptiesAnExistingFile) {
  const std::string file_name = crea("scritto.txt", "un testo lungo\n");
  scrivi_con(file_name, ModoFile::creazione, "");
  EXPECT_EQ(byte_di(file_name), "");
}

TEST_F(FilePiattaforma, UpdatingDoesNotCreateAFile) {
  EXPECT_FALSE(apri_file(percorso("assente.txt"), ModoFile::aggiornamento));
  EXPECT_FALSE(fs::exists(percorso("assente.txt")));
}

TEST_F(FilePiattaforma, ReadingAMissingFileFails) {
  EXPECT_FALSE(apri_file(percorso("assente.txt"), ModoFile::lettura));
}

TEST_F(FilePiattaforma, LengthIsCutAndExtendedThroughTheOpenFile) {
  const std::string file_name = crea("lungo.txt", "0123456789");
  FileAperto file = apri_file(file_name, ModoFile::aggiornamento);
  ASSERT_TRUE(file);
#ifdef _WIN32
  const std::string scritto = file_name;
#else
  // The length is the open file's, even once its name names another (a
  // file open on Windows cannot be renamed).
  const std::string scritto = percorso("spostato.txt");
  fs::rename(file_name, scritto);
#endif
  ASSERT_TRUE(imposta_lunghezza(file, 4));
  EXPECT_EQ(byte_di(scritto), "0123");
  ASSERT_TRUE(imposta_lunghezza(file, 6));
  EXPECT_EQ(byte_di(scritto), "0123\0\0"s);
  ASSERT_TRUE(imposta_lunghezza(file, 0));
  EXPECT_EQ(byte_di(scritto), "");
  file.chiudi();
  crea("lungo.txt", "altro");
  // A file open for reading only cannot have its length set.
  const FileAperto lettura = apri_file(file_name, ModoFile::lettura);
  ASSERT_TRUE(lettura);
  EXPECT_FALSE(imposta_lunghezza(lettura, 0));
  EXPECT_EQ(byte_di(file_name), "altro");
}

struct CasoScrittura {
  const char* descrizione;
  std::string prima;  // the scratch file's bytes before the write
  std::string testo;
  std::string dopo;
};

TEST_F(FilePiattaforma, ScratchFileHoldsExactlyTheText) {
  const CasoScrittura casi[] = {
      {"the 28-byte page text over a longer file", std::string(100, 'x'), "Ciao, mondo! L'acqua calda. ",
       "Ciao, mondo! L'acqua calda. "},
      {"a longer text over a shorter file", "corto", "un testo pi\xF9 lungo \x1A ", "un testo pi\xF9 lungo \x1A "},
      {"a text of the file's own length", "0123456789", "dieci byte", "dieci byte"},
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
  EXPECT_NEAR(static_cast<double>(timbro->modificato_s), static_cast<double>(adesso), 60.0);
  EXPECT_NEAR(static_cast<double>(timbro->cambiato_s), static_cast<double>(adesso), 60.0);
  EXPECT_GE(timbro->modificato_ns, 0);
  EXPECT_LT(timbro->modificato_ns, 1'000'000'000);
  // Not by a time taken before the write, however slowly the test runs.
  EXPECT_FALSE(timbro_assestato(*timbro, prima));
  EXPECT_TRUE(timbro_assestato(*timbro, std::chrono::system_clock::now() + std::chrono::seconds(10)));
}

TEST_F(FilePiattaforma, StampOfADirectoryIsNotTheStampOfAFile) {
  fs::create_directory(percorso("cartella"));
  const auto cartella = timbro_file(percorso("cartella"));
  ASSERT_TRUE(cartella);
  const auto file = timbro_file(crea("file.txt", ""));
  ASSERT_TRUE(file);
  EXPECT_NE(cartella->modo, file->modo);
}

}  // namespace
