// Memory that runs out, wherever it strikes: under a small address-space
// limit, and with each memory request and each file opening of a run made
// to fail in turn. Every such run ends with status 1 and one line on
// standard error that says where memory ran out, its standard output
// holding only what the program had written until then; or it completes
// with the whole answer. Never a signal, a hang, a message about a missing
// file, or status 0 from a partial index. File openings refused for lack of
// descriptors end the same way, with the line that names the file.
//
// The address-space limit runs the program built without sanitizers
// (motore_ricerca_nudo), as their shadow memory would not fit in it. The
// refusals run motore_ricerca_guasti (guasti_memoria.cpp), also built
// without them: its allocator stands in front of the C library's, so that
// the requests refused in turn are every one of the process's, the C
// library's own and those of every thread included. Leaks are left to the
// sanitized runs of the other tests and to the memcheck build.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "programma.hpp"

namespace {

using namespace programma::testi;

using programma::Avvio;
using programma::Cartella;
using programma::descrivi;
using programma::Esito;
using programma::Processo;

Esito esegui_con(const Cartella& cartella, Avvio avvio) {
  Processo processo(cartella, std::move(avvio));
  return processo.concludi();
}

// Words w<da>, w<da+1>, ... up to w<a - 1>, each followed by a blank.
std::string parole_numerate(int da, int a) {
  std::string testo;
  // Appended piece by piece: GCC 12 warns falsely on a literal added to a
  // string.
  for (int i = da; i < a; ++i) testo.append("w").append(std::to_string(i)).append(" ");
  return testo;
}

// ---------------------------------------------------------------------------
// A small address space
// ---------------------------------------------------------------------------

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// Room for the program and a small index, far from enough for the page or
// the index below.
constexpr std::uint64_t kLimite = 256 * kMiB;

Avvio limitato(const std::string& ingresso) {
  Avvio avvio;
  avvio.comando = {MOTORE_PROGRAMMA_NUDO};
  avvio.ingresso = ingresso;
  avvio.limite_indirizzi = kLimite;
  return avvio;
}

// Some 24 MiB of 2.8 million words, all different: the word list, the
// duplicate filter's table and the index of its words need far more than
// kLimite. (A page of as many bytes over a few words fits: its tokens are
// filtered as they come, so what it costs follows its words.)
std::string pagina_grande() { return parole_numerate(0, 2800000); }

// The page number in a "Memoria esaurita alla pagina <n>" line, or 0.
std::int64_t pagina_del_messaggio(const std::string& errori) {
  static const std::regex kForma("Memoria esaurita alla pagina ([1-9][0-9]*)\n");
  std::smatch parti;
  if (!std::regex_match(errori, parti, kForma)) return 0;
  return std::stoll(parti[1].str());
}

TEST(LimiteIndirizzi, PaginaTroppoGrande) {
  const Cartella cartella({{"elenco.txt", "piccola.txt\n"},
                           {"dizionario.txt", "il\n"},
                           {"piccola.txt", "il mare calmo\n"}});
  // Under the same limit a small page is indexed and found.
  const Esito piccola = esegui_con(cartella, limitato("mare\n"));
  EXPECT_EQ(piccola.uscita, completo(riga("piccola.txt", "mare")));
  EXPECT_EQ(piccola.errori, "");
  EXPECT_TRUE(piccola.uscito && piccola.stato == 0) << descrivi(piccola);

  cartella.scrivi("grande.txt", pagina_grande());
  cartella.scrivi("elenco.txt", "piccola.txt grande.txt\n");
  const Esito esito = esegui_con(cartella, limitato("mare\n"));
  EXPECT_EQ(esito.errori, memoria_alla_pagina(2));
  EXPECT_EQ(esito.uscita, "");
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
}

// Memory runs out while page 1 is cut or filed, on one of the index's
// threads, while the page loop is at page 2: whatever page 2 is, missing,
// present, or a FIFO that nobody writes (so that the loop waits in its
// opening for good), the run reports page 1's failure and ends.
TEST(LimiteIndirizzi, LaPrimaPaginaVinceQualunqueSiaLaSeconda) {
  enum class Seconda { mancante, presente, fifo };
  struct Caso {
    const char* nome;
    Seconda seconda;
  };
  const Caso casi[] = {{"page 2 missing", Seconda::mancante},
                       {"page 2 present", Seconda::presente},
                       {"page 2 a FIFO nobody writes", Seconda::fifo}};
  const std::string grande = pagina_grande();
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const Cartella cartella({{"elenco.txt", "p1 p2\n"}, {"dizionario.txt", "il\n"}, {"p1", grande}});
    if (caso.seconda == Seconda::presente) cartella.scrivi("p2", "il sole\n");
    std::optional<programma::PausaSullaPagina> pausa;
    if (caso.seconda == Seconda::fifo) pausa.emplace(cartella, "p2");
    const Esito esito = esegui_con(cartella, limitato("mare\n"));
    EXPECT_EQ(esito.errori, memoria_alla_pagina(1));
    EXPECT_EQ(esito.uscita, "");
    EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
  }
}

TEST(LimiteIndirizzi, IndiceOltreIlLimite) {
  // One page of 20,000 different words, listed 20,000 times: the index
  // would need 400 million nodes.
  const std::string pagina = parole_numerate(0, 20000);
  const Cartella cartella({{"elenco.txt", "p.txt p.txt\n"}, {"dizionario.txt", ""}, {"p.txt", pagina}});
  // Two pages of it fit.
  const Esito due = esegui_con(cartella, limitato("w7\n"));
  EXPECT_EQ(due.uscita, completo(riga("p.txt", "w7") + riga("p.txt", "w7")));
  EXPECT_EQ(due.errori, "");
  EXPECT_TRUE(due.uscito && due.stato == 0) << descrivi(due);

  std::string elenco;
  for (int i = 0; i < 20000; ++i) elenco += "p.txt\n";
  cartella.scrivi("elenco.txt", elenco);
  const Esito esito = esegui_con(cartella, limitato("w7\n"));
  const std::int64_t pagina_esaurita = pagina_del_messaggio(esito.errori);
  EXPECT_GT(pagina_esaurita, 2) << esito.errori;
  EXPECT_LT(pagina_esaurita, 20000) << esito.errori;
  EXPECT_EQ(esito.uscita, "");
  EXPECT_TRUE(esito.uscito && esito.stato == 1) << descrivi(esito);
}

// "p<k>.txt", built in steps: GCC 12 warns falsely (-Wrestrict) on a
// literal joined to a string in an optimized build.
std::string nome_pagina(int k) {
  std::string nome = std::to_string(k);
  nome.insert(nome.begin(), 'p');
  return nome += ".txt";
}

// The outcome grows with the limit: from limits too small for the run to a
// limit far above its need, once a run completes, every run under a larger
// limit completes too. A thread that started before another could not, its
// stack kept while the work falls back to one thread, would make some
// larger limit fail where a smaller one completed.
TEST(LimiteIndirizzi, PiuMemoriaNonFallisceMaiDoveMenoBasta) {
  programma::File file = {{"dizionario.txt", "il\n"}};
  std::string elenco;
  for (int k = 0; k < 200; ++k) {
    const std::string nome = nome_pagina(k);
    file[nome] = "il " + parole_numerate(k, k + 100);
    elenco.append(nome).append("\n");
  }
  file["elenco.txt"] = elenco;
  const Cartella cartella(file);
  std::string risposta;
  // w150 is on pages p51 to p150, newest first.
  for (int k = 150; k > 50; --k) risposta += riga(nome_pagina(k), "w150");
  std::optional<std::uint64_t> prima_completa;
  std::size_t fallite = 0;
  // From a limit the program starts under, as the loader needs some.
  for (std::uint64_t limite = 8 * kMiB; limite <= 96 * kMiB; limite += kMiB) {
    SCOPED_TRACE("limit " + std::to_string(limite / kMiB) + " MiB");
    Avvio avvio = limitato("w150\n");
    avvio.limite_indirizzi = limite;
    const Esito esito = esegui_con(cartella, std::move(avvio));
    ASSERT_TRUE(esito.uscito) << descrivi(esito);
    if (esito.stato == 0) {
      EXPECT_EQ(esito.uscita, completo(risposta));
      if (!prima_completa) prima_completa = limite;
      continue;
    }
    EXPECT_TRUE(esito.errori == kMemoriaAllAvvio || pagina_del_messaggio(esito.errori) > 0) << esito.errori;
    EXPECT_FALSE(prima_completa) << "failed, where " << *prima_completa / kMiB << " MiB was enough: " << esito.errori;
    ++fallite;
  }
  EXPECT_TRUE(prima_completa) << "no limit was enough";
  EXPECT_GT(fallite, 0u) << "every limit was enough";
}

// ---------------------------------------------------------------------------
// Each request refused in turn
// ---------------------------------------------------------------------------

// The sample pages and their answer for "mare", which six pages hold.
const std::string kRispostaMare =
    completo(riga("porto.txt", "mare") + riga("festa.txt", "mare") + riga("biblioteca.txt", "mare") +
             riga("montagna.txt", "mare") + riga("treno.txt", "mare") + riga("mare.txt", "mare"));
constexpr std::int64_t kPagineSample = 10;

// A run of motore_ricerca_guasti on a fresh copy of the sample pages, with
// `variabile` set to `valore` (which requests of its kind to refuse), and
// the refusals it logged.
struct Corsa {
  Esito esito;
  std::vector<std::string> rifiuti;  // the log's lines
};

Corsa corri_rifiutando(const char* variabile, const std::string& valore, const std::vector<std::string>& altre = {}) {
  const Cartella cartella;
  std::filesystem::copy(MOTORE_SAMPLE, cartella.percorso(), std::filesystem::copy_options::recursive);
  const Cartella appunti;
  const std::string registro = (appunti / "registro").string();
  Avvio avvio;
  avvio.comando = {MOTORE_PROGRAMMA_GUASTI};
  avvio.ingresso = "mare\n";
  avvio.ambiente = {std::string(variabile) + "=" + valore, "MOTORE_GUASTI_REGISTRO=" + registro};
  avvio.ambiente.insert(avvio.ambiente.end(), altre.begin(), altre.end());
  Corsa corsa{esegui_con(cartella, std::move(avvio)), {}};
  std::istringstream righe(appunti.leggi("registro").value_or(""));
  for (std::string linea; std::getline(righe, linea);) corsa.rifiuti.push_back(linea);
  return corsa;
}

// How the runs of one loop ended.
struct Conteggio {
  long corse = 0;
  long complete = 0;
  long all_avvio = 0;
  long alle_pagine = 0;
  long nella_ricerca = 0;
};

// Checks that one run ended in one of the allowed ways, and counts it.
void controlla(const Esito& esito, Conteggio& conteggio) {
  ++conteggio.corse;
  ASSERT_TRUE(esito.uscito) << descrivi(esito) << "; standard error:\n" << esito.errori;
  if (esito.stato == 0) {
    EXPECT_EQ(esito.uscita, kRispostaMare);
    EXPECT_EQ(esito.errori, "");
    ++conteggio.complete;
    return;
  }
  EXPECT_EQ(esito.stato, 1);
  // The prompt comes only once the index is whole, and the report's lines
  // and the closing text only once the report is written.
  if (esito.errori == kMemoriaNellaRicerca) {
    EXPECT_EQ(esito.uscita, kPrompt);
    ++conteggio.nella_ricerca;
    return;
  }
  EXPECT_EQ(esito.uscita, "");
  if (esito.errori == kMemoriaAllAvvio) {
    ++conteggio.all_avvio;
    return;
  }
  const std::int64_t pagina = pagina_del_messaggio(esito.errori);
  EXPECT_TRUE(pagina >= 1 && pagina <= kPagineSample) << "standard error: " << esito.errori;
  ++conteggio.alle_pagine;
}

// Runs the sample pages with request n of a kind refused (`variabile` set
// to n and `suffisso`), n = 1, 2, ..., until a run refuses nothing; checks
// every run and hands it to `esamina`. Stops at the first failure.
template <typename Esamina>
Conteggio rifiuta_in_turno(const char* variabile, const std::string& suffisso, long massimo, Esamina&& esamina) {
  Conteggio conteggio;
  for (long n = 1;; ++n) {
    if (n > massimo) {
      ADD_FAILURE() << "runs still refuse a request after " << massimo << " of them";
      break;
    }
    SCOPED_TRACE(std::string(variabile) + "=" + std::to_string(n) + suffisso);
    const Corsa corsa = corri_rifiutando(variabile, std::to_string(n) + suffisso);
    controlla(corsa.esito, conteggio);
    // A run that refused nothing completes. One that ends on a refusal may
    // leave no line: the thread that logs the first refusal can be
    // overtaken by another that fails on a later one and ends the run.
    if (testing::Test::HasFailure() || (corsa.rifiuti.empty() && corsa.esito.stato == 0)) break;
    if (corsa.rifiuti.empty()) continue;
    esamina(corsa);
    if (testing::Test::HasFailure()) break;
  }
  testing::Test::RecordProperty("corse", std::to_string(conteggio.corse));
  testing::Test::RecordProperty("complete", std::to_string(conteggio.complete));
  testing::Test::RecordProperty("all_avvio", std::to_string(conteggio.all_avvio));
  testing::Test::RecordProperty("alle_pagine", std::to_string(conteggio.alle_pagine));
  testing::Test::RecordProperty("nella_ricerca", std::to_string(conteggio.nella_ricerca));
  std::cout << conteggio.corse << " runs: " << conteggio.complete << " complete, " << conteggio.all_avvio
            << " out of memory before the first page, " << conteggio.alle_pagine << " at a page, "
            << conteggio.nella_ricerca << " in the query\n";
  return conteggio;
}

// A run on the sample pages makes some dozens of memory requests and file
// openings; a loop that goes on far longer is a fault of its own.
constexpr long kMassimoRichieste = 2000;
constexpr long kMassimoAperture = 500;

// The refusals that struck one of the index's threads, which live only
// during the build; each names the page it was cutting or filing.
struct SulThread {
  long corse = 0;
  void operator()(const Corsa& corsa) {
    if (!corsa.rifiuti.front().ends_with(" secondario")) return;
    ++corse;
    if (corsa.esito.stato == 1) {
      EXPECT_GT(pagina_del_messaggio(corsa.esito.errori), 0) << corsa.esito.errori;
    }
  }
};

class AllocazioniRifiutate : public testing::TestWithParam<std::string> {};

// Each memory request refused in turn: alone, and with every later one
// refused too, as when memory has run out for good; then writing the
// message and unwinding must need none.
TEST_P(AllocazioniRifiutate, OgniRichiestaInTurno) {
  SulThread sul_thread;
  const Conteggio conteggio =
      rifiuta_in_turno("MOTORE_RIFIUTA_ALLOCAZIONE", GetParam(), kMassimoRichieste, std::ref(sul_thread));
  testing::Test::RecordProperty("sul_thread", std::to_string(sul_thread.corse));
  std::cout << sul_thread.corse << " refusals struck the index's threads\n";
  EXPECT_GT(conteggio.alle_pagine, 0);
  EXPECT_GT(conteggio.nella_ricerca, 0);
  EXPECT_GT(sul_thread.corse, 0);
  // The C library's own requests are among those refused: a stream's
  // buffer, which it does without, lets a run with one refusal complete.
  if (GetParam().empty()) {
    EXPECT_GT(conteggio.complete, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Memoria, AllocazioniRifiutate, testing::Values("", "+"),
                         [](const testing::TestParamInfo<std::string>& caso) {
                           return caso.param.empty() ? std::string("una_sola") : std::string("da_li_in_poi");
                         });

// Every place a run opens a file: the page list for its names, its count
// and the report, the dictionary, the first and the last page, the scratch
// file created, rewritten and read back; as "<mode> <name>".
const char* const kOgniApertura[] = {"lettura elenco.txt",  "lettura dizionario.txt", "lettura mare.txt",
                                     "lettura stazione.txt", "creazione sito.txt",     "aggiornamento sito.txt",
                                     "lettura sito.txt"};

// The mode and the name of the opening that a run's log says was refused.
std::pair<std::string, std::string> apertura_rifiutata(const Corsa& corsa) {
  std::istringstream parti(corsa.rifiuti.front());
  std::string apertura, numero, modo, nome;
  parti >> apertura >> numero >> modo >> nome;
  return {modo, nome};
}

TEST(AperturaRifiutata, OgniFileInTurno) {
  std::set<std::string> rifiutate;  // "<mode> <name>"
  const Conteggio conteggio = rifiuta_in_turno("MOTORE_RIFIUTA_APERTURA", "", kMassimoAperture, [&](const Corsa& corsa) {
    // An opening refused for lack of memory never lets the run go on.
    EXPECT_EQ(corsa.esito.stato, 1) << corsa.rifiuti.front();
    const auto [modo, nome] = apertura_rifiutata(corsa);
    rifiutate.insert(modo + " " + nome);
  });
  if (HasFailure()) return;
  for (const char* attesa : kOgniApertura) EXPECT_TRUE(rifiutate.count(attesa)) << attesa << " was never refused";
  EXPECT_GT(conteggio.nella_ricerca, 0);
}

class AperturaSenzaDescrittori : public testing::TestWithParam<std::string> {};

// Each file opening refused in turn for lack of descriptors, as the process
// (EMFILE) and as the system (ENFILE) runs out of them: wherever it strikes,
// the run ends at once with status 1 and one line on standard error that
// names the file refused; standard output holds only what came before (the
// prompt, when the page list is read again for the report).
TEST_P(AperturaSenzaDescrittori, OgniFileInTurno) {
  std::set<std::string> rifiutate;  // "<mode> <name>"
  for (long n = 1;; ++n) {
    ASSERT_LE(n, kMassimoAperture) << "runs still refuse an opening after " << kMassimoAperture << " of them";
    SCOPED_TRACE("MOTORE_RIFIUTA_APERTURA=" + std::to_string(n) + " MOTORE_ERRORE_APERTURA=" + GetParam());
    const Corsa corsa =
        corri_rifiutando("MOTORE_RIFIUTA_APERTURA", std::to_string(n), {"MOTORE_ERRORE_APERTURA=" + GetParam()});
    const Esito& esito = corsa.esito;
    ASSERT_TRUE(esito.uscito) << descrivi(esito) << "; standard error:\n" << esito.errori;
    if (corsa.rifiuti.empty()) {
      EXPECT_EQ(esito.uscita, kRispostaMare);
      EXPECT_EQ(esito.errori, "");
      EXPECT_EQ(esito.stato, 0);
      break;
    }
    const auto [modo, nome] = apertura_rifiutata(corsa);
    rifiutate.insert(modo + " " + nome);
    EXPECT_EQ(esito.stato, 1);
    EXPECT_EQ(esito.errori, descrittori_esauriti(nome));
    if (esito.uscita == kPrompt) {
      EXPECT_EQ(nome, "elenco.txt") << "only the report opens a file after the prompt";
    } else {
      EXPECT_EQ(esito.uscita, "");
    }
    if (HasFailure()) break;
  }
  for (const char* attesa : kOgniApertura) EXPECT_TRUE(rifiutate.count(attesa)) << attesa << " was never refused";
}

INSTANTIATE_TEST_SUITE_P(Descrittori, AperturaSenzaDescrittori, testing::Values("EMFILE", "ENFILE"),
                         [](const testing::TestParamInfo<std::string>& caso) { return caso.param; });

}  // namespace
