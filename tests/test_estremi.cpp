// Size and byte extremes for the whole program: huge words, pages and page
// lists, every byte value, pages without letters. Each run must give the
// right answer and keep its peak memory in proportion to its input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "avvio_grezzo.hpp"
#include "programma.hpp"

namespace {

using namespace programma::testi;

using programma::Cartella;
using programma::File;

// Peak memory allowed for a run over `byte` bytes of input: what the
// sanitized program needs to start, plus a generous multiple of the input.
// The copies of a page, its token list, the duplicate filter's table and
// the filed words stay well inside it (a page of 300,000 words on one line,
// 2.3 MB, peaks under 100 MiB); a cost quadratic in the input, or a buffer
// kept per page, does not.
long limite_kib(std::size_t byte) { return 64 * 1024 + static_cast<long>(byte / 1024) * 48; }

std::size_t byte_di(const File& file) {
  std::size_t totale = 0;
  for (const auto& [nome, contenuto] : file) totale += nome.size() + contenuto.size();
  return totale;
}

// Text-mode output of a Windows executable, with its line ends as LF.
std::string senza_cr(const std::string& testo) {
  std::string risultato;
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if (!(testo[i] == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')) risultato += testo[i];
  }
  return risultato;
}

// The sanitized program keeps up to 256 MiB of freed memory aside to catch
// a use after free. That memory is the sanitizer's, not the program's: the
// runs here keep 16 MiB of it, so the peak follows what the program holds.
void limita_quarantena() {
  static const bool fatto = [] {
    const char* opzioni = std::getenv("ASAN_OPTIONS");
    const std::string nuove = std::string(opzioni ? opzioni : "") + ":quarantine_size_mb=16";
    return setenv("ASAN_OPTIONS", nuove.c_str(), 1) == 0;
  }();
  ASSERT_TRUE(fatto);
}

#if defined(__SANITIZE_THREAD__)
#define MOTORE_SOTTO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOTORE_SOTTO_TSAN 1
#endif
#endif

// Why a run's peak memory measures the sanitizer rather than the program,
// or null. ThreadSanitizer maps shadow memory over every byte the program
// touches and keeps a large runtime of its own: a run over 1.5 MB of input
// peaks near 300 MiB, over twice the bound.
#ifdef MOTORE_SOTTO_TSAN
constexpr const char* kPiccoDelSanificatore =
    "peak memory not bounded: ThreadSanitizer's shadow memory and runtime inflate it several times";
#else
constexpr const char* kPiccoDelSanificatore = nullptr;
#endif

// Says once per test why its peak memory is not checked.
void non_misurato(const char* motivo) {
  static const testing::TestInfo* avvisato = nullptr;
  const testing::TestInfo* attuale = testing::UnitTest::GetInstance()->current_test_info();
  if (avvisato == attuale) return;
  avvisato = attuale;
  std::printf("%s\n", motivo);
  testing::Test::RecordProperty("picco_kib", motivo);
}

// Runs the program on `file` with `domanda` and checks its output, exit
// status and peak memory; returns the run for further checks.
// `limite` in KiB, when given, replaces the bound for `byte` bytes.
avvio_grezzo::Risultato esegui_e_controlla(const Cartella& cartella, std::size_t byte, const std::string& domanda,
                                           const std::string& uscita, int stato, long limite = 0,
                                           const std::string& errori = "") {
  limita_quarantena();
  avvio_grezzo::Risultato r = avvio_grezzo::esegui_su_file(cartella, domanda);
  if (programma::uscita_crlf()) r.uscita = senza_cr(r.uscita);
  EXPECT_TRUE(r.fine.uscito && r.fine.stato == stato) << avvio_grezzo::descrivi(r.fine);
  EXPECT_TRUE(r.uscita == uscita) << "output of " << r.uscita.size() << " bytes differs from the expected "
                                  << uscita.size() << " bytes; it begins "
                                  << testing::PrintToString(r.uscita.substr(0, 200));
  EXPECT_EQ(r.errori, errori);
  // Through a launcher the figure would be the launcher's.
  if (programma::con_lanciatore()) return r;
  if (kPiccoDelSanificatore != nullptr) {
    non_misurato(kPiccoDelSanificatore);
    return r;
  }
  EXPECT_LE(r.fine.picco_kib, limite > 0 ? limite : limite_kib(byte)) << "peak memory for " << byte << " bytes of input";
  testing::Test::RecordProperty("picco_kib", std::to_string(r.fine.picco_kib));
  return r;
}

// Words w<from>, w<from+1>, ... separated by `separatore`.
std::string parole_numerate(int da, int a, const std::string& separatore) {
  std::string testo;
  // Appended: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string at -O3.
  for (int i = da; i < a; ++i) testo.append("w").append(std::to_string(i)).append(separatore);
  return testo;
}

// ---------------------------------------------------------------------------

TEST(Estremi, ParolaDiUnMebibyte) {
  std::string parola;
  while (parola.size() < (1u << 20)) parola += "abcdefghijklmnopqrstuvwxyz\xE0\xE8\xEC\xF2\xF9";
  parola.resize(1u << 20);
  const File file = {{"elenco.txt", "p1.txt p2.txt\n"},
                     {"dizionario.txt", "il\n"},
                     {"p1.txt", parola + " x\n"},
                     {"p2.txt", "il\n\n" + parola}};
  const Cartella cartella(file);
  esegui_e_controlla(cartella, byte_di(file), parola + "\n", completo(riga("p2.txt", parola) + riga("p1.txt", parola)),
                     0);
  EXPECT_EQ(cartella.leggi("sito.txt"), "il " + parola + " ");
  // One byte less or more is another word.
  esegui_e_controlla(cartella, byte_di(file), parola.substr(1) + "\n", completo(assente(parola.substr(1))), 0);
  // As a stop word it is removed from every page.
  cartella.scrivi("dizionario.txt", "il " + parola + "\n");
  esegui_e_controlla(cartella, byte_di(file) + parola.size(), parola, completo(assente(parola)), 0);
}

TEST(Estremi, DuePagineDiDieciEVenticinqueMebibyte) {
  // Each page larger than half the index's ring, and both together
  // larger than all of it: the second page waits for the first to be
  // filed, and the run answers.
  const auto grande = [](std::size_t mebibyte, char lettera) {
    std::string pagina;
    while (pagina.size() < (mebibyte << 20)) pagina += std::string(4095, lettera) + " ";
    return pagina;
  };
  const File file = {{"elenco.txt", "dieci.txt venticinque.txt\n"},
                     {"dizionario.txt", "il\n"},
                     {"dieci.txt", "il dieci entrambe " + grande(10, 'd')},
                     {"venticinque.txt", "venticinque il entrambe\n" + grande(25, 'v')}};
  const Cartella cartella(file);
  const std::vector<std::pair<std::string, std::string>> casi = {
      {"dieci", riga("dieci.txt", "dieci")},
      {"venticinque", riga("venticinque.txt", "venticinque")},
      {"entrambe", riga("venticinque.txt", "entrambe") + riga("dieci.txt", "entrambe")},
      {std::string(4095, 'v'), riga("venticinque.txt", std::string(4095, 'v'))},
      {"il", assente("il")},
  };
  for (const auto& [domanda, risultato] : casi) {
    SCOPED_TRACE(domanda.substr(0, 20));
    esegui_e_controlla(cartella, byte_di(file), domanda + "\n", completo(risultato), 0);
    // A run that hangs takes the harness's whole time limit: once is enough.
    if (HasFailure()) return;
  }
}

TEST(Estremi, PaginaDiDuecentomilaToken) {
  // Words joined by blanks, full stops and line ends: 200,000 tokens after
  // the first, which is "inizio," whole (it is cut at a blank alone).
  std::string pagina = "inizio, ";
  for (int i = 0; i < 200000; i += 10) pagina += parole_numerate(i, i + 9, " ") + "w" + std::to_string(i + 9) + ".\n";
  const File file = {{"elenco.txt", "p.txt\n"}, {"dizionario.txt", "w5 w199998\n"}, {"p.txt", pagina}};
  const Cartella cartella(file);
  const std::vector<std::pair<std::string, std::string>> casi = {
      {"inizio,", riga("p.txt", "inizio,")},
      {"inizio", assente("inizio")},
      {"w0", riga("p.txt", "w0")},
      {"w9", riga("p.txt", "w9")},
      {"w9.", assente("w9.")},
      {"w19", riga("p.txt", "w19")},
      {"w100000", riga("p.txt", "w100000")},
      {"w199999", riga("p.txt", "w199999")},
      {"w5", assente("w5")},
      {"w199998", assente("w199998")},
      {"w200000", assente("w200000")},
  };
  for (const auto& [domanda, risultato] : casi) {
    SCOPED_TRACE(domanda);
    esegui_e_controlla(cartella, byte_di(file), domanda + "\n", completo(risultato), 0);
  }
}

TEST(Estremi, PaginaDiMoltiTokenEPocheParole) {
  // 16 MiB of 300 words over and over, some 3.4 million tokens: the page is
  // cut and filtered as its tokens come, so what it costs follows its bytes
  // and its few words, not its tokens. A few bytes a byte of it is the
  // bound: the page read, the scratch file's text and its read-back.
  const std::string giro = parole_numerate(0, 150, " ") + parole_numerate(150, 300, ".\n");
  std::string pagina;
  while (pagina.size() < (std::size_t{16} << 20)) pagina += giro;
  const File file = {{"elenco.txt", "p.txt\n"}, {"dizionario.txt", "w5 w299\n"}, {"p.txt", pagina}};
  const Cartella cartella(file);
  const long limite = 64 * 1024 + static_cast<long>(byte_di(file) / 1024) * 6;
  const std::vector<std::pair<std::string, std::string>> casi = {
      {"w0", riga("p.txt", "w0")},
      {"w298", riga("p.txt", "w298")},
      {"w5", assente("w5")},
      {"w299", assente("w299")},
      {"w300", assente("w300")},
  };
  for (const auto& [domanda, risultato] : casi) {
    SCOPED_TRACE(domanda);
    esegui_e_controlla(cartella, byte_di(file), domanda + "\n", completo(risultato), 0, limite);
  }
}

TEST(Estremi, PaginaDiUnaSolaRigaLunga) {
  // 300,000 words and no line end at all; the last word ends the file.
  std::string pagina = parole_numerate(0, 300000, "\t ");
  pagina.resize(pagina.size() - 2);
  const File file = {{"elenco.txt", "p.txt"}, {"dizionario.txt", ""}, {"p.txt", pagina}};
  const Cartella cartella(file);
  for (const std::string domanda : {"w0", "w150000", "w299999"}) {
    SCOPED_TRACE(domanda);
    esegui_e_controlla(cartella, byte_di(file), domanda, completo(riga("p.txt", domanda)), 0);
  }
  EXPECT_EQ(cartella.leggi("sito.txt"), parole_numerate(0, 300000, " "));
}

TEST(Estremi, ElencoDiCentomilaNomi) {
  if (programma::con_lanciatore()) {
    GTEST_SKIP() << "through Wine every file call of the program goes through Wine's server: 100,000 pages "
                    "take it about three minutes, past the run's time limit";
  }
  // One page file under three names, at the first, middle and last of
  // 100,000 positions; every other position names another file.
  std::string elenco = "uno.txt\n";
  for (int i = 2; i < 100000; ++i) elenco += i == 50000 ? "./uno.txt\n" : "altro.txt\n";
  elenco += ".//uno.txt";
  const File file = {{"elenco.txt", elenco},
                     {"dizionario.txt", "il\n"},
                     {"uno.txt", "il raro comune\n"},
                     {"altro.txt", "il comune\n"}};
  const Cartella cartella(file);
  esegui_e_controlla(cartella, byte_di(file), "raro\n",
                     completo(riga(".//uno.txt", "raro") + riga("./uno.txt", "raro") + riga("uno.txt", "raro")), 0);
  std::string tutte;
  for (int i = 100000; i >= 1; --i) {
    tutte += riga(i == 1 ? "uno.txt" : i == 50000 ? "./uno.txt" : i == 100000 ? ".//uno.txt" : "altro.txt", "comune");
  }
  esegui_e_controlla(cartella, byte_di(file), "comune\n", completo(tutte), 0);
}

TEST(Estremi, NomiDiFileLunghi) {
  // A path of 4000 bytes through nested directories of 250-byte names
  // opens; a name of 10 KiB is longer than any path the system opens, and is
  // reported whole as a file that cannot be found.
  std::string percorso;
  while (percorso.size() + 251 + 20 < 4000)
    percorso += std::string(250, static_cast<char>('a' + percorso.size() % 26)) + "/";
  percorso += std::string(4000 - percorso.size(), 'p');
  std::string lunghissimo;
  while (lunghissimo.size() < 10 * 1024) lunghissimo += std::string(250, 'z') + "/";
  lunghissimo += "pagina.txt";

  const Cartella cartella({{"elenco.txt", percorso + "\n"}, {"dizionario.txt", ""}});
  std::filesystem::create_directories((cartella / percorso).parent_path());
  cartella.scrivi(percorso, "sole\n");
  esegui_e_controlla(cartella, 2 * percorso.size(), "sole\n", completo(riga(percorso, "sole")), 0);

  cartella.scrivi("elenco.txt", percorso + "\n" + lunghissimo + "\n");
  // POSIX says the name is too long; the Windows runtime under Wine finds
  // no such file.
  const std::string ragione = programma::con_lanciatore() ? kInesistente : "nome troppo lungo";
  esegui_e_controlla(cartella, 3 * lunghissimo.size(), "x", "Non trovo il file " + lunghissimo + "\n", 1, 0,
                     causa(lunghissimo, ragione));
}

TEST(Estremi, OgniByteInUnaParola) {
  // For every byte b that is not white space, the page holds the word
  // a<b>a after a first word: a delimiter cuts it into a and a, any other
  // byte stays inside it. Each is asked for, and so is the word as a name.
  std::string pagina = "inizio ";
  std::vector<std::string> parole;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos) continue;
    parole.push_back(std::string("a") + c + "a");
    pagina += parole.back() + "\n";
  }
  const File file = {{"elenco.txt", "p.txt\n"}, {"dizionario.txt", ""}, {"p.txt", pagina}};
  const Cartella cartella(file);
  const std::string_view delimitatori(" .,;:?()!'\xBB\xAB_-^\"=+\x92");
  for (const std::string& parola : parole) {
    SCOPED_TRACE(testing::PrintToString(parola));
    const bool taglia = delimitatori.find(parola[1]) != std::string_view::npos;
    esegui_e_controlla(cartella, byte_di(file), parola + "\n",
                       completo(taglia ? assente(parola) : riga("p.txt", parola)), 0);
    if (HasFailure()) return;
  }
  esegui_e_controlla(cartella, byte_di(file), "a\n", completo(riga("p.txt", "a")), 0);
}

TEST(Estremi, PaginaDiSoliDelimitatori) {
  // The first word is a token whole; every later word is delimiters only and
  // gives no token.
  const std::string primo = ".,;:?()!'_-^\"=+\xBB\xAB\x92";
  const File file = {{"elenco.txt", "p.txt q.txt\n"},
                     {"dizionario.txt", ""},
                     {"p.txt", primo + " -- .. \xAB\xBB\n\"\x92'\n"},
                     {"q.txt", "-- ,,\n"}};
  const Cartella cartella(file);
  for (const auto& [domanda, risultato] :
       std::vector<std::pair<std::string, std::string>>{{primo, riga("p.txt", primo)},
                                                        {"--", riga("q.txt", "--")},
                                                        {",,", assente(",,")},
                                                        {"..", assente("..")},
                                                        {"\xAB\xBB", assente("\xAB\xBB")}}) {
    SCOPED_TRACE(testing::PrintToString(domanda));
    esegui_e_controlla(cartella, byte_di(file), domanda + "\n", completo(risultato), 0);
  }
  EXPECT_EQ(cartella.leggi("sito.txt"), "-- ,, ");
}

TEST(Estremi, SpazioInizialeDiOgniTipo) {
  // A page that but for its first byte is a page text already (single
  // blanks, a blank at the end): the first white-space byte goes too.
  for (const char spazio : std::string_view(" \t\n\v\f\r")) {
    SCOPED_TRACE(testing::PrintToString(std::string(1, spazio)));
    const File file = {
        {"elenco.txt", "p.txt\n"}, {"dizionario.txt", ""}, {"p.txt", spazio + std::string("ciao mondo ")}};
    const Cartella cartella(file);
    esegui_e_controlla(cartella, byte_di(file), "ciao\n", completo(riga("p.txt", "ciao")), 0);
    EXPECT_EQ(cartella.leggi("sito.txt"), "ciao mondo ");
  }
}

}  // namespace
