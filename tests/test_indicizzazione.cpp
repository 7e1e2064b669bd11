// The page loop the program runs: the index it leaves, whatever its queue's
// bounds, must be the one the named routines build page after page on one
// thread (testostringa into the scratch file, parser, make_dictionary,
// confronta, aggiungiContatto under sum_of_ascii); it names the pages as it
// read them, tells of every page, and stops on a failure with its message.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "aiuti_unita.hpp"
#include "indicizzazione.hpp"
#include "libre.hpp"
#include "sorveglianza.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using namespace aiuti;
using namespace std::string_literals;


// The index of the pages named `nomi`, in order, by the named routines on
// one thread, through the same files.
Catene con_le_routine(const std::vector<std::string>& nomi) {
  Indice indice;
  Dizionario dizionario;
  InsiemeParole visti;
  Lista argv;
  Chiavi chiavi;
  std::string testo;
  std::string html;
  for (std::size_t k = 0; k < nomi.size(); ++k) {
    FileScrittura sito;
    EXPECT_TRUE(sito.apri(kSito));
    testostringa(nomi[k], testo);
    EXPECT_TRUE(sito.scrivi_e_chiudi(testo));
    std::int64_t token = parser(argv, chiavi, html);
    token = make_dictionary(argv, token, dizionario, chiavi);
    confronta(argv, token, visti, chiavi);
    for (std::size_t y = 0; argv[y].data() != nullptr; ++y) {
      auto& testa = indice.lista[static_cast<std::size_t>(sum_of_ascii(argv[y]))];
      testa = aggiungiContatto(indice.archivio, testa, static_cast<std::int64_t>(k + 1), argv[y]);
    }
  }
  return catene(indice);
}

// A run of the page loop under a watchdog: it waits on the index's threads.
struct Costruzione {
  Catene catene;
  NomiIndicizzati nomi;
};

Costruzione costruisci(const OpzioniFiliera& opzioni = {}, const Avanzamento& avanzamento = {}) {
  Indice indice;
  Costruzione costruzione;
  sorveglianza::sorvegliato_qui([&] { costruzione.nomi = costruisci_indice(indice, opzioni, avanzamento); });
  costruzione.catene = catene(indice);
  return costruzione;
}

// Pages of words from a small vocabulary, with punctuation, repeats and stop
// words; one word in three is long. Returns the page list's names: some
// pages are named twice, one is empty and one holds stop words only.
std::vector<std::string> scrivi_pagine(unsigned seme, std::size_t quante, std::size_t parole) {
  std::mt19937 caso(seme);
  const char* const segni[] = {" ", ", ", ". ", "\n", "(", ") ", "'", "\t"};
  std::vector<std::string> nomi;
  for (std::size_t k = 0; k < quante; ++k) {
    std::string testo;
    for (std::size_t i = 0; i < parole; ++i) {
      const auto n = caso() % 300;
      testo.append("p").append(std::to_string(n)).append(n % 3 == 0 ? "lunghissimaparola" : "");
      testo.append(segni[caso() % 8]);
    }
    if (k == 1) testo.clear();
    if (k == 2) testo = "p0 p1\np2 p0 ";
    nomi.push_back(std::string("pagina").append(std::to_string(k)).append(".txt"));
    scrivi(nomi.back(), testo);
  }
  if (quante > 3) {
    nomi.push_back(nomi[0]);
    nomi.push_back(nomi[3]);
  }
  std::string elenco;
  for (const std::string& nome : nomi) elenco += nome + (nomi.size() % 2 ? "\n" : " ");
  scrivi(kElenco, elenco);
  scrivi(kDizionario, "p0\np1 p2\tp3lunghissimaparola\n");
  return nomi;
}

using Indicizzazione = CartellaDiProva;

TEST_F(Indicizzazione, BuildsTheIndexTheNamedRoutinesBuild) {
  struct Insieme {
    const char* nome;
    std::size_t pagine;
    std::size_t parole;
  };
  const Insieme insiemi[] = {{"no page", 0, 0}, {"one page", 1, 40}, {"many pages", 120, 150}};
  struct Limiti {
    const char* nome;
    OpzioniFiliera opzioni;
  };
  const Limiti limiti[] = {
      {"one place, no bytes, one thread of each kind", {{1, 0}, {1, 1}, Esecuzione::thread_propri, {}}},
      {"two places, 64 bytes, three cutters, two filers", {{2, 64}, {3, 2}, Esecuzione::thread_propri, {}}},
      {"three places, a few KiB, a filer for every chain", {{3, 4096}, {2, kSecchi}, Esecuzione::thread_propri, {}}},
      {"the program's bounds", {}},
      {"without a thread", {{2, 64}, {2, 3}, Esecuzione::in_linea, {}}},
  };
  for (const Insieme& insieme : insiemi) {
    const std::vector<std::string> nomi = scrivi_pagine(7, insieme.pagine, insieme.parole);
    const Catene attese = con_le_routine(nomi);
    const std::string ultimo_sito = nomi.empty() ? "" : contenuto(kSito);
    for (const Limiti& caso : limiti) {
      SCOPED_TRACE(std::string(insieme.nome) + ", " + caso.nome);
      std::filesystem::remove(kSito);
      const Costruzione costruzione = costruisci(caso.opzioni);
      EXPECT_EQ(costruzione.catene, attese);
      EXPECT_EQ(costruzione.nomi, nomi);
      // The scratch file is left holding the last page's text; with no page
      // it is never made.
      EXPECT_EQ(std::filesystem::exists(kSito), !nomi.empty());
      EXPECT_EQ(contenuto(kSito), ultimo_sito);
    }
  }
}

TEST_F(Indicizzazione, TellsOfEveryPageWithTheCountItTook) {
  scrivi("a.txt", "alfa");
  scrivi("b.txt", "beta");
  scrivi("c.txt", "gamma");
  scrivi(kDizionario, "");
  scrivi(kElenco, "a.txt b.txt\n");
  std::vector<std::pair<std::int64_t, std::int64_t>> detti;
  const Costruzione costruzione = costruisci({}, [&](std::int64_t pagina, std::int64_t pagine) {
    detti.emplace_back(pagina, pagine);
    // The list grows while the build runs: it is counted again before
    // every page, and the next name is read where the last one ended.
    if (pagina == 1) std::ofstream(kElenco, std::ios::binary | std::ios::app) << "c.txt\n";
  });
  const std::vector<std::pair<std::int64_t, std::int64_t>> attesi = {{1, 2}, {2, 3}, {3, 3}};
  EXPECT_EQ(detti, attesi);
  EXPECT_EQ(costruzione.nomi, (NomiIndicizzati{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(costruzione.catene, con_le_routine({"a.txt", "b.txt", "c.txt"}));
}

TEST_F(Indicizzazione, AFailureStopsTheBuildWithItsMessage) {
  struct Caso {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> file;
    std::string messaggio;
    Seguito seguito;
    std::string sito;     // the scratch file afterwards
    std::string oggetto;  // the file the reason names: each is missing
  };
  const Caso casi[] = {
      {"no page list", {{"a.txt", "alfa"}, {kSito, "vecchio"}}, "Il file contenente l'elenco dei file non esiste\n",
       Seguito::attesa_tasto, "vecchio", kElenco},
      {"a missing page after others",
       {{kElenco, "a.txt b.txt manca.txt c.txt"}, {kDizionario, ""}, {"a.txt", "alfa"}, {"b.txt", "beta"},
        {"c.txt", "gamma"}},
       "Non trovo il file manca.txt\n", Seguito::leggi_carattere, "", "manca.txt"},
      {"no dictionary", {{kElenco, "a.txt"}, {"a.txt", "alfa beta"}}, "Non trovo il file dizionario.txt.\n",
       Seguito::leggi_carattere, "alfa beta ", kDizionario},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    for (const char* nome : {kElenco, kDizionario, kSito}) std::filesystem::remove(nome);
    for (const auto& [nome, byte] : caso.file) scrivi(nome, byte);
    std::optional<Arresto> arresto;
    sorveglianza::sorvegliato_qui([&] {
      Indice indice;
      arresto = arresto_di([&] { costruisci_indice(indice, {{1, 0}, {2, 2}, Esecuzione::thread_propri, {}}); });
    });
    ASSERT_TRUE(arresto);
    EXPECT_EQ(arresto->messaggio, caso.messaggio);
    EXPECT_EQ(arresto->seguito, caso.seguito);
    ASSERT_TRUE(arresto->causa);
    EXPECT_EQ(arresto->causa->oggetto, caso.oggetto);
    EXPECT_EQ(arresto->causa->errore, ENOENT);
    EXPECT_EQ(contenuto(kSito), caso.sito);
  }
}

// The page loop reads a page once the scratch file is open and emptied: a
// page that is the scratch file files nothing, and a page that the scratch
// file leads to is emptied before it is read.
TEST_F(Indicizzazione, APageThatIsTheScratchFileFilesNothing) {
  scrivi(kDizionario, "");
  scrivi("a.txt", "alfa beta");
  scrivi("b.txt", "gamma");
  scrivi(kElenco, "a.txt sito.txt b.txt ./sito.txt");
  const Costruzione costruzione = costruisci({{1, 0}, {2, 2}, Esecuzione::thread_propri, {}});
  EXPECT_EQ(contenuto(kSito), "");
  scrivi("vuota.txt", "");
  EXPECT_EQ(costruzione.catene, con_le_routine({"a.txt", "vuota.txt", "b.txt", "vuota.txt"}));
}

// What a failed build reported: the file of the loop's own failure, or the
// page of memory that ran out; empty when the build ended well.
std::string fallimento_di(const OpzioniFiliera& opzioni) {
  std::string fallimento;
  sorveglianza::sorvegliato_qui([&] {
    Indice indice;
    try {
      costruisci_indice(indice, opzioni);
    } catch (const Arresto& arresto) {
      fallimento = "the loop's, at " + (arresto.causa ? arresto.causa->oggetto : "?");
    } catch (const MemoriaEsaurita& memoria) {
      fallimento = "the threads', at page " + std::to_string(memoria.pagina());
    }
  });
  return fallimento;
}

// Fails step `lavorazione` of page `k` as memory that runs out there.
Guasto guasto_a(Lavorazione lavorazione, std::int64_t k) {
  return [lavorazione, k](Lavorazione qui, std::int64_t pagina) {
    if (qui == lavorazione && pagina == k) throw std::bad_alloc();
  };
}

// The dictionary and a page list of pages p1 to p5, page j named `rotta`
// instead and not written.
void scrivi_cinque_pagine(std::int64_t j, const std::string& rotta) {
  scrivi(kDizionario, "il\n");
  std::string elenco;
  for (std::int64_t p = 1; p <= 5; ++p) {
    // Built in steps: GCC 12 warns falsely (-Wrestrict) on a literal
    // joined to a string in an optimized build.
    std::string nome = std::to_string(p);
    nome.insert(nome.begin(), 'p');
    if (p == j) nome = rotta;
    if (p != j) scrivi(nome, "il sole " + nome);
    elenco += nome + " ";
  }
  scrivi(kElenco, elenco);
}

// A failure of the index's threads at page k against one of the loop's own
// at page j, a page missing or a directory: the earliest page's is
// reported. At j = k the page never reaches the threads.
TEST_F(Indicizzazione, TheEarliestPagesFailureIsReported) {
  enum class Propria { mancante, cartella };
  constexpr std::int64_t k = 3;
  for (const Lavorazione lavorazione : {Lavorazione::taglio, Lavorazione::archiviazione}) {
    for (const Propria propria : {Propria::mancante, Propria::cartella}) {
      for (const std::int64_t j : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(std::string(lavorazione == Lavorazione::taglio ? "cutting" : "filing") + " fails at page 3, " +
                     (propria == Propria::mancante ? "missing" : "a directory") + " at page " + std::to_string(j));
        std::filesystem::remove_all("rotta");
        scrivi_cinque_pagine(j, "rotta");
        if (propria == Propria::cartella) std::filesystem::create_directory("rotta");
        for (const Squadra squadra : {Squadra{1, 1}, Squadra{2, 3}}) {
          OpzioniFiliera opzioni{{4, 4096}, squadra, Esecuzione::thread_propri, {}};
          opzioni.guasto = guasto_a(lavorazione, k);
          EXPECT_EQ(fallimento_di(opzioni), j <= k ? "the loop's, at rotta" : "the threads', at page 3");
        }
        if (HasFailure()) return;
      }
    }
  }
}

#ifndef _WIN32
// The two orders the loop cannot race through: page 1 fails on the threads
// only once the loop is past its look for a failure before page 2, a FIFO
// in whose reading it is held; then the loop fails at page 2 on its own
// (the dictionary is gone). Page 1's failure must come out, from the wait
// for the pages handed over; and with `fine` set it is handed there while
// the loop is still held in its reading.
class TenutaNellaFifo {
 public:
  TenutaNellaFifo() { EXPECT_EQ(mkfifo("attesa", 0600), 0); }
  ~TenutaNellaFifo() { lascia(); }
  // Once the loop has the FIFO open: a writer then opens without waiting.
  void attendi_il_lettore() {
    while ((scrittore_ = open("attesa", O_WRONLY | O_NONBLOCK)) < 0) usleep(100);
  }
  // An end of file for the loop's reading.
  void lascia() {
    if (scrittore_ >= 0) close(scrittore_);
    scrittore_ = -1;
  }
  bool tenuta() const { return scrittore_ >= 0; }

 private:
  int scrittore_ = -1;
};

// A `fine` that tells `detti` the failure it was handed and whether the loop
// was held in the FIFO then, and lets the loop go on.
Nastro::Fine detti_a(std::vector<std::string>& detti, TenutaNellaFifo& fifo) {
  return [&detti, &fifo](std::exception_ptr errore) {
    try {
      std::rethrow_exception(errore);
    } catch (const MemoriaEsaurita& memoria) {
      detti.push_back("page " + std::to_string(memoria.pagina()) + (fifo.tenuta() ? ", held" : ""));
    } catch (...) {
      detti.push_back("another failure");
    }
    fifo.lascia();
  };
}

TEST_F(Indicizzazione, AFailureOfThePagesHandedOverWinsOverTheLoopsLater) {
  for (const Lavorazione lavorazione : {Lavorazione::taglio, Lavorazione::archiviazione}) {
    for (const bool con_fine : {false, true}) {
      SCOPED_TRACE(std::string(lavorazione == Lavorazione::taglio ? "cutting" : "filing") +
                   (con_fine ? ", told to fine" : ""));
      std::filesystem::remove("attesa");
      scrivi(kDizionario, "il\n");
      scrivi("p1", "il sole");
      scrivi(kElenco, "p1 attesa p1");
      TenutaNellaFifo fifo;
      std::vector<std::string> detti;  // what fine was told, and whether the loop was held then
      OpzioniFiliera opzioni{{4, 4096}, {1, 1}, Esecuzione::thread_propri, {}};
      opzioni.guasto = [&](Lavorazione qui, std::int64_t pagina) {
        if (qui != lavorazione || pagina != 1) return;
        fifo.attendi_il_lettore();
        std::filesystem::remove(kDizionario);
        if (!con_fine) fifo.lascia();
        throw std::bad_alloc();
      };
      if (con_fine) opzioni.fine = detti_a(detti, fifo);
      EXPECT_EQ(fallimento_di(opzioni), "the threads', at page 1");
      EXPECT_EQ(detti, con_fine ? std::vector<std::string>{"page 1, held"} : std::vector<std::string>{});
    }
  }
}

// Page j a FIFO nobody writes, against a failure of the index's threads at
// page k. The loop is held in the FIFO's reading for good, as the program
// would be: for j > k the threads' failure is certain meanwhile and must be
// handed to `fine` while the loop is held (the program ends there); for
// j <= k page k never reaches the threads, so nothing may be reported while
// the loop is held, and once the dictionary is gone and the FIFO at an end
// the loop's own failure at page j is the one that comes out.
TEST_F(Indicizzazione, APageHeldInAFifoAgainstAFailureOfTheThreads) {
  constexpr std::int64_t k = 3;
  for (const Lavorazione lavorazione : {Lavorazione::taglio, Lavorazione::archiviazione}) {
    for (const std::int64_t j : {k - 1, k, k + 1}) {
      for (const Squadra squadra : {Squadra{1, 1}, Squadra{2, 3}}) {
        SCOPED_TRACE(std::string(lavorazione == Lavorazione::taglio ? "cutting" : "filing") +
                     " fails at page 3, the FIFO at page " + std::to_string(j) + ", " +
                     std::to_string(squadra.tagliatori) + " cutters");
        std::filesystem::remove("attesa");
        scrivi_cinque_pagine(j, "attesa");
        TenutaNellaFifo fifo;
        std::once_flag tenuta;
        std::atomic<bool> guasto_tentato{false};
        std::vector<std::string> detti;  // what fine was told, and whether the loop was held then
        OpzioniFiliera opzioni{{4, 4096}, squadra, Esecuzione::thread_propri, {}};
        opzioni.guasto = [&](Lavorazione qui, std::int64_t pagina) {
          if (j <= k && qui == Lavorazione::taglio && pagina == j - 1) {
            // The page before the FIFO is on the threads, so the loop
            // goes on to the FIFO: once it is held there, its own failure.
            std::call_once(tenuta, [&] {
              fifo.attendi_il_lettore();
              std::filesystem::remove(kDizionario);
              fifo.lascia();
            });
          }
          if (qui != lavorazione || pagina != k) return;
          guasto_tentato = true;
          // On every filer that takes page k, only once the loop is held.
          std::call_once(tenuta, [&] { fifo.attendi_il_lettore(); });
          throw std::bad_alloc();
        };
        opzioni.fine = detti_a(detti, fifo);
        const std::string fallimento = fallimento_di(opzioni);
        if (j > k) {
          EXPECT_EQ(fallimento, "the threads', at page 3");
          EXPECT_EQ(detti, std::vector<std::string>{"page 3, held"});
        } else {
          EXPECT_EQ(fallimento, "the loop's, at dizionario.txt");
          EXPECT_EQ(detti, std::vector<std::string>{});
          EXPECT_FALSE(guasto_tentato);
        }
        if (HasFailure()) return;
      }
    }
  }
}

// A scratch file that does not read back what was written (here a device,
// which takes the text and reads as empty) is indexed as it reads back,
// as the named routines do; the pages before and after it are indexed
// from their page text as usual.
TEST_F(Indicizzazione, AScratchFileThatReadsBackOtherwiseIsIndexedAsReadBack) {
  const std::vector<std::string> nomi = scrivi_pagine(3, 6, 40);
  std::filesystem::create_symlink("/dev/null", kSito);
  const Catene attese = con_le_routine(nomi);
  EXPECT_EQ(costruisci().catene, attese);
  std::filesystem::remove(kSito);
  EXPECT_EQ(costruisci().catene, con_le_routine(nomi));
  EXPECT_NE(con_le_routine(nomi), attese);  // the device made a difference
}

// A scratch file that reads back other bytes than were written, and bytes
// that are not page text: here the far end of a pseudo-terminal, into which
// the test has put, for every page, a text with blanks and tabs in runs, a
// carriage return and white space at both ends, each ended by an end of
// file. The loop must make page text of each read-back before it is cut;
// the index is the one the named routines build from pages holding those
// texts.
TEST_F(Indicizzazione, AReadBackThatIsNotPageTextIsMadePageText) {
  const std::vector<std::string> nomi = scrivi_pagine(5, 4, 30);
  const std::vector<std::string> letti = {
      "  uno\t\tdue  tre\r", "\tquattro\r\rcinque ", "p7  p7\tp9", " \t ", "sei\t \tsette  otto\t"};
  // The texts as pages of their own, for the named routines.
  std::vector<std::string> pagine_lette;
  for (std::size_t k = 0; k < nomi.size(); ++k) {
    pagine_lette.push_back("letta" + std::to_string(k) + ".txt");
    scrivi(pagine_lette.back(), letti[k % letti.size()]);
  }
  const Catene attese = con_le_routine(pagine_lette);
  ASSERT_NE(attese, con_le_routine(nomi));

  const int terminale = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminale, 0);
  ASSERT_EQ(grantpt(terminale), 0);
  ASSERT_EQ(unlockpt(terminale), 0);
  const std::string lato = ptsname(terminale);
  // Held open throughout, so that the line discipline keeps its input
  // while the loop opens and closes its end page after page.
  const int tenuto = open(lato.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(tenuto, 0);
  // Lines as they are typed, and nothing else: no echo, no signal or
  // control byte, no change of carriage returns on the way in or out.
  termios modo{};
  ASSERT_EQ(tcgetattr(tenuto, &modo), 0);
  modo.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ISIG | IEXTEN);
  modo.c_lflag |= ICANON;
  modo.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  modo.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(tcsetattr(tenuto, TCSANOW, &modo), 0);
  const char fine = static_cast<char>(modo.c_cc[VEOF]);
  std::string ingresso;
  // One end of file hands over the bytes before it, a second one at once
  // reads as the end of the file.
  for (std::size_t k = 0; k < nomi.size(); ++k) ingresso += letti[k % letti.size()] + fine + fine;
  ASSERT_EQ(write(terminale, ingresso.data(), ingresso.size()), static_cast<ssize_t>(ingresso.size()));

  std::filesystem::remove(kSito);
  std::filesystem::create_symlink(lato, kSito);
  EXPECT_EQ(costruisci({{1, 0}, {2, 2}, Esecuzione::thread_propri, {}}).catene, attese);
  close(tenuto);
  close(terminale);
}
#endif

}  // namespace
