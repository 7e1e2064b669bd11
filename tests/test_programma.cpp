// Whole-program tests: the program runs in a directory of its own, in a new
// session without a controlling terminal, so its key wait never waits and
// standard error is never a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "programma.hpp"

namespace {

using namespace programma::testi;

using namespace std::chrono_literals;
using programma::Cartella;
using programma::descrivi;
using programma::esegui;
using programma::Esito;
using programma::File;
using programma::PerNome;
using programma::Processo;

// Every run ends by exit with `stato`; standard error holds `errori`, a
// failure's reason, and nothing else, since no run here has a terminal for a
// progress line (and a sanitizer report would show there).
void termina_con(const Esito& esito, int stato, const std::string& errori = "") {
  EXPECT_TRUE(esito.uscito && esito.stato == stato) << descrivi(esito) << ", expected exit " << stato;
  EXPECT_EQ(esito.errori, errori);
}

// ---------------------------------------------------------------------------
// Query and report
// ---------------------------------------------------------------------------

// "mare" stands on pages 2, 5 and 7, with stop words, repeats, punctuation
// and other letter case around it.
const File kSettePagine = {
    {"elenco.txt", "p1.txt p2.txt p3.txt\np4.txt\n\n  p5.txt p6.txt\tp7.txt\n"},
    {"dizionario.txt", "il la e\n"},
    {"p1.txt", "uno Mare marea\n"},
    {"p2.txt", "il mare\n"},
    {"p3.txt", "tre mar\n"},
    {"p4.txt", "quattro MARE\n"},
    {"p5.txt", "mare, mare e mare.\n"},
    {"p6.txt", "sei amare\n"},
    {"p7.txt", "il Mare e il (mare)!\n"},
};

TEST(Risultati, PagineDallaPiuRecente) {
  Cartella cartella(kSettePagine);
  const Esito esito = esegui(cartella, "mare\n");
  EXPECT_EQ(esito.uscita, completo(riga("p7.txt", "mare") + riga("p5.txt", "mare") + riga("p2.txt", "mare")));
  termina_con(esito, 0);
}

struct CasoRicerca {
  const char* nome;
  std::string ingresso;  // standard input
  std::string risultato;  // between the prompt and the closing text
};

void PrintTo(const CasoRicerca& caso, std::ostream* os) { *os << caso.nome; }

class Ricerca : public testing::TestWithParam<CasoRicerca> {};

// a.txt and b.txt: the first token of a page keeps its punctuation (it is
// cut at the blank alone), so only b.txt holds the word "fine." and only
// a.txt the word "fine".
const File kDuePagine = {
    {"elenco.txt", "a.txt b.txt\n"},
    {"dizionario.txt", "il di\n"},
    {"a.txt", "Casa casale il di fine.\n"},
    {"b.txt", "fine. citt\xE0 ora\n"},
};

TEST_P(Ricerca, RigheTraPromptEChiusura) {
  Cartella cartella(kDuePagine);
  const Esito esito = esegui(cartella, GetParam().ingresso);
  EXPECT_EQ(esito.uscita, completo(GetParam().risultato));
  termina_con(esito, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Corrispondenza, Ricerca,
    testing::Values(CasoRicerca{"maiuscola_trovata", "Casa\n", riga("a.txt", "Casa")},
                    CasoRicerca{"minuscola_non_trova_maiuscola", "casa\n", assente("casa")},
                    CasoRicerca{"tutte_maiuscole", "CASA\n", assente("CASA")},
                    CasoRicerca{"parola_intera", "casale\n", riga("a.txt", "casale")},
                    CasoRicerca{"prefisso", "casal\n", assente("casal")},
                    CasoRicerca{"parola_piu_lunga", "casalex\n", assente("casalex")},
                    CasoRicerca{"punto_finale_solo_col_punto", "fine.\n", riga("b.txt", "fine.")},
                    CasoRicerca{"senza_punto_solo_senza", "fine\n", riga("a.txt", "fine")},
                    CasoRicerca{"byte_alto", "citt\xE0\n", riga("b.txt", "citt\xE0")},
                    CasoRicerca{"byte_alto_diverso", "citt\xC0\n", assente("citt\xC0")},
                    CasoRicerca{"parola_vuota_del_dizionario", "il\n", assente("il")},
                    CasoRicerca{"solo_la_prima_di_due", "ora Casa\n", riga("b.txt", "ora")},
                    CasoRicerca{"righe_vuote_e_spazi_prima", "\n\n   \t\r\n \v\f ora\n", riga("b.txt", "ora")},
                    CasoRicerca{"senza_fine_riga", "ora", riga("b.txt", "ora")},
                    CasoRicerca{"crlf", "ora\r\n", riga("b.txt", "ora")}),
    PerNome());

TEST(Risultati, ParolaAssenteSenzaRigaVuota) {
  Cartella cartella(kDuePagine);
  const Esito esito = esegui(cartella, "nulla\n");
  EXPECT_EQ(esito.uscita,
            "Inserisci una parola da ricercare\n"
            "La parola \"nulla\" non compare in nessuna pagina\n"
            "Premi un tasto per uscire\n");
  termina_con(esito, 0);
}

TEST(Risultati, PaginaElencataDueVolte) {
  Cartella cartella({{"elenco.txt", "a.txt b.txt a.txt\n"},
                     {"dizionario.txt", ""},
                     {"a.txt", "sole luna\n"},
                     {"b.txt", "luna\n"}});
  const Esito esito = esegui(cartella, "sole\n");
  EXPECT_EQ(esito.uscita, completo(riga("a.txt", "sole") + riga("a.txt", "sole")));
  termina_con(esito, 0);
}

TEST(Risultati, RighePerPosizioneConNomiDiversi) {
  // The same file reached by two names: each line shows the name at its own
  // position.
  Cartella cartella({{"elenco.txt", "a.txt ./a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}});
  const Esito esito = esegui(cartella, "sole\n");
  EXPECT_EQ(esito.uscita, completo(riga("./a.txt", "sole") + riga("a.txt", "sole")));
  termina_con(esito, 0);
}

TEST(Risultati, FineRigaCrLfComeLf) {
  Cartella cartella({{"elenco.txt", "a.txt\r\nb.txt\r\n"},
                     {"dizionario.txt", "il\r\nla\r\n"},
                     {"a.txt", "il sole\r\nla luna\r\n"},
                     {"b.txt", "luna\r\n\x1A sole\x1A\r\n"}});
  const Esito esito = esegui(cartella, "luna\r\n");
  EXPECT_EQ(esito.uscita, completo(riga("b.txt", "luna") + riga("a.txt", "luna")));
  termina_con(esito, 0);
  // 0x1A is a plain byte, not an end of file.
  EXPECT_EQ(cartella.leggi("sito.txt"), "luna \x1A sole\x1A ");
}

// A page list that names no page: no page is read, the dictionary is never
// opened (so its absence goes unnoticed) and the scratch file is not touched.
class ElencoVuoto : public testing::TestWithParam<std::string> {};

TEST_P(ElencoVuoto, NessunaPaginaNessunFile) {
  Cartella cartella({{"elenco.txt", GetParam()}, {"sito.txt", "vecchio testo"}});
  const Esito esito = esegui(cartella, "casa\n");
  EXPECT_EQ(esito.uscita, completo(assente("casa")));
  termina_con(esito, 0);
  EXPECT_EQ(cartella.leggi("sito.txt"), "vecchio testo");
  EXPECT_FALSE(cartella.esiste("dizionario.txt"));
}

INSTANTIATE_TEST_SUITE_P(Risultati, ElencoVuoto, testing::Values("", " \n\t\r\n\v\f  \n"));

TEST(Risultati, ElencoVuotoSenzaSito) {
  Cartella cartella({{"elenco.txt", "\n"}});
  const Esito esito = esegui(cartella, "casa\n");
  EXPECT_EQ(esito.uscita, completo(assente("casa")));
  termina_con(esito, 0);
  EXPECT_FALSE(cartella.esiste("sito.txt"));
}

// ---------------------------------------------------------------------------
// The scratch file
// ---------------------------------------------------------------------------

TEST(Sito, EsempioDiVentottoByte) {
  Cartella cartella({{"elenco.txt", "a.txt\n"},
                     {"dizionario.txt", ""},
                     {"a.txt", "Ciao, mondo!\nL'acqua  calda.\n"}});
  const Esito esito = esegui(cartella, "Ciao,\n");
  EXPECT_EQ(cartella.leggi("sito.txt"), "Ciao, mondo! L'acqua calda. ");
  EXPECT_EQ(cartella.leggi("sito.txt")->size(), 28u);
  EXPECT_EQ(esito.uscita, completo(riga("a.txt", "Ciao,")));
  termina_con(esito, 0);
}

TEST(Sito, TestoDellUltimaPagina) {
  // A longer old content must not survive at the end of the file.
  Cartella cartella({{"elenco.txt", "a.txt b.txt\n"},
                     {"dizionario.txt", ""},
                     {"a.txt", "una pagina piuttosto lunga di molte parole\n"},
                     {"b.txt", "\n  corta\tpagina\r\n"},
                     {"sito.txt", std::string(5000, 'x')}});
  const Esito esito = esegui(cartella, "lunga\n");
  EXPECT_EQ(esito.uscita, completo(riga("a.txt", "lunga")));
  termina_con(esito, 0);
  EXPECT_EQ(cartella.leggi("sito.txt"), "corta pagina ");
}

// ---------------------------------------------------------------------------
// Failures: message, follow-up, exit status 1
// ---------------------------------------------------------------------------

TEST(Fallimenti, ElencoMancante) {
  // Standard input stays open: the run must end without reading it, and the
  // key wait returns at once without a terminal.
  Cartella cartella({{"sito.txt", "vecchio"}});
  Processo processo(cartella, programma::interattivo("parola\n"));
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, kElencoMancante);
  termina_con(esito, 1, causa("elenco.txt", kInesistente));
  EXPECT_EQ(cartella.leggi("sito.txt"), "vecchio");
  EXPECT_FALSE(cartella.esiste("dizionario.txt"));
}

// A failure that reads one character from standard input before it exits.
struct CasoLettura {
  const char* nome;
  File file;
  std::string messaggio;
  std::optional<std::string> sito;  // the scratch file afterwards
  std::string errori;               // the reason on standard error
};

void PrintTo(const CasoLettura& caso, std::ostream* os) { *os << caso.nome; }

class FallimentoConLettura : public testing::TestWithParam<CasoLettura> {};

TEST_P(FallimentoConLettura, MessaggioELetturaDiUnCarattere) {
  Cartella cartella(GetParam().file);
  Processo processo(cartella, programma::interattivo());
  ASSERT_TRUE(processo.attendi_uscita(GetParam().messaggio)) << processo.uscita();
  // Waiting for its one character: one byte with no line break is enough.
  EXPECT_TRUE(processo.vivo_dopo(300ms));
  processo.invia("x");
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, GetParam().messaggio);
  termina_con(esito, 1, GetParam().errori);
  EXPECT_EQ(cartella.leggi("sito.txt"), GetParam().sito);
}

TEST_P(FallimentoConLettura, FineDellIngressoProsegueSubito) {
  Cartella cartella(GetParam().file);
  const Esito esito = esegui(cartella, "");
  EXPECT_EQ(esito.uscita, GetParam().messaggio);
  termina_con(esito, 1, GetParam().errori);
}

TEST_P(FallimentoConLettura, IlRestoDellIngressoNonConta) {
  Cartella cartella(GetParam().file);
  const Esito esito = esegui(cartella, "casa\naltro\n");
  EXPECT_EQ(esito.uscita, GetParam().messaggio);
  termina_con(esito, 1, GetParam().errori);
}

const std::string kNomeLungo = std::string(150, 'd') + "/" + std::string(145, 'n') + ".txt";

INSTANTIATE_TEST_SUITE_P(
    Fallimenti, FallimentoConLettura,
    testing::Values(
        CasoLettura{"pagina_mancante",
                    {{"elenco.txt", "manca.txt\n"}, {"dizionario.txt", ""}},
                    "Non trovo il file manca.txt\n",
                    "",
                    causa("manca.txt", kInesistente)},
        CasoLettura{"seconda_pagina_mancante",
                    {{"elenco.txt", "a.txt manca.txt b.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"},
                     {"b.txt", "luna\n"}},
                    "Non trovo il file manca.txt\n",
                    "",
                    causa("manca.txt", kInesistente)},
        CasoLettura{"pagina_in_sottocartella_mancante",
                    {{"elenco.txt", "sotto/manca.txt\n"}, {"dizionario.txt", ""}},
                    "Non trovo il file sotto/manca.txt\n",
                    "",
                    causa("sotto/manca.txt", kInesistente)},
        CasoLettura{"pagina_dal_nome_lungo_mancante",
                    {{"elenco.txt", kNomeLungo + "\n"}, {"dizionario.txt", ""}},
                    "Non trovo il file " + kNomeLungo + "\n",
                    "",
                    causa(kNomeLungo, kInesistente)},
        CasoLettura{"dizionario_mancante",
                    {{"elenco.txt", "a.txt\n"}, {"a.txt", "Ciao, mondo!\n"}},
                    kDizionarioMancante,
                    "Ciao, mondo! ",
                    causa("dizionario.txt", kInesistente)},
        CasoLettura{"dizionario_mancante_pagina_vuota",
                    {{"elenco.txt", "a.txt\n"}, {"a.txt", "\n"}},
                    kDizionarioMancante,
                    "",
                    causa("dizionario.txt", kInesistente)}),
    PerNome());

// The scratch file cannot be opened or written: message, no wait, no read.
struct CasoSito {
  const char* nome;
  void (*prepara)(const Cartella&);
  std::string messaggio;
  std::string errori;  // the reason on standard error
};

void PrintTo(const CasoSito& caso, std::ostream* os) { *os << caso.nome; }

class FallimentoSito : public testing::TestWithParam<CasoSito> {};

TEST_P(FallimentoSito, MessaggioSenzaAttesa) {
  Cartella cartella({{"elenco.txt", "a.txt b.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}, {"b.txt", "luna\n"}});
  GetParam().prepara(cartella);
  // Standard input stays open: the run must end without reading it.
  Processo processo(cartella, programma::interattivo("sole\n"));
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, GetParam().messaggio);
  termina_con(esito, 1, GetParam().errori);
}

INSTANTIATE_TEST_SUITE_P(
    Fallimenti, FallimentoSito,
    testing::Values(CasoSito{"sito_cartella", [](const Cartella& c) { c.crea_cartella("sito.txt"); }, kErroreApertura,
                             causa("sito.txt", ragione_cartella())},
                    CasoSito{"sito_verso_cartella_mancante",
                             [](const Cartella& c) { c.collega("sito.txt", c / "manca" / "sito.txt"); },
                             kErroreApertura, causa("sito.txt", kInesistente)},
                    CasoSito{"sito_disco_pieno", [](const Cartella& c) { c.collega("sito.txt", "/dev/full"); },
                             kErroreChiusura, causa("sito.txt", kDiscoPieno)}),
    PerNome());

// A folder that may not be written, as the installed examples are for a
// user: sito.txt cannot be created there. The run ends with today's text
// and the reason naming sito.txt. Root writes anywhere, so as root the
// program runs as the user nobody.
TEST(Fallimenti, CartellaInSolaLettura) {
  if (programma::con_lanciatore()) GTEST_SKIP() << "the program runs as another user on its own process";
  const bool radice = geteuid() == 0;
  if (radice && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root it needs setpriv to run as nobody";
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}});
  ASSERT_EQ(chmod(cartella.percorso().c_str(), 0555), 0);
  programma::Avvio avvio = programma::interattivo("sole\n");
  if (radice) avvio.comando = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const std::string& parola : programma::comando()) avvio.comando.push_back(parola);
  Processo processo(cartella, std::move(avvio));
  const Esito esito = processo.concludi();
  chmod(cartella.percorso().c_str(), 0755);
  EXPECT_EQ(esito.uscita, kErroreApertura);
  termina_con(esito, 1, causa("sito.txt", "permesso negato"));
  EXPECT_FALSE(cartella.esiste("sito.txt"));
}

// Opens the named pipe `nome` for writing once the program has opened it
// for reading (so it is paused there), or gives -1 after `limite`.
int apri_quando_letta(const Cartella& cartella, const std::string& nome, std::chrono::milliseconds limite) {
  const auto fine = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fine) {
    const int fd = open((cartella / nome).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    usleep(5000);
  }
  return -1;
}

TEST(Fallimenti, DizionarioRimossoPrimaDiUnaPaginaSuccessiva) {
  if (programma::con_lanciatore()) {
    GTEST_SKIP() << "the pause relies on the program opening a named pipe with a plain POSIX open, "
                    "which a launcher such as Wine does not do";
  }
  // The dictionary is read again for every page: removed while the program
  // waits on page 2 (a named pipe), it is missing there.
  Cartella cartella({{"elenco.txt", "a.txt pausa b.txt\n"}, {"dizionario.txt", "il\n"}, {"a.txt", "il sole\n"}, {"b.txt", "luna\n"}});
  cartella.crea_fifo("pausa");
  Processo processo(cartella, programma::interattivo());
  const int pausa = apri_quando_letta(cartella, "pausa", 10s);
  ASSERT_GE(pausa, 0) << "the program never opened page 2";
  cartella.rimuovi("dizionario.txt");
  const std::string_view testo = "il mare\n";
  EXPECT_EQ(write(pausa, testo.data(), testo.size()), static_cast<ssize_t>(testo.size()));
  close(pausa);
  ASSERT_TRUE(processo.attendi_uscita(kDizionarioMancante)) << processo.uscita();
  processo.invia("x");
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, kDizionarioMancante);
  termina_con(esito, 1, causa("dizionario.txt", kInesistente));
  EXPECT_EQ(cartella.leggi("sito.txt"), "il mare ");
}

// A name that cannot be read as a file is a file that cannot be opened,
// never an empty one.
TEST(Fallimenti, CartellaComePagina) {
  Cartella cartella({{"elenco.txt", "a.txt sotto\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}});
  cartella.crea_cartella("sotto");
  const Esito esito = esegui(cartella, "x");
  EXPECT_EQ(esito.uscita, "Non trovo il file sotto\n");
  termina_con(esito, 1, causa("sotto", ragione_cartella()));
  EXPECT_EQ(cartella.leggi("sito.txt"), "");
}

TEST(Fallimenti, CartellaComeElenco) {
  Cartella cartella({{"dizionario.txt", ""}});
  cartella.crea_cartella("elenco.txt");
  Processo processo(cartella, programma::interattivo("x\n"));
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, kElencoMancante);
  termina_con(esito, 1, causa("elenco.txt", ragione_cartella()));
  EXPECT_FALSE(cartella.esiste("sito.txt"));
}

TEST(Fallimenti, CartellaComeDizionario) {
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"a.txt", "sole\n"}});
  cartella.crea_cartella("dizionario.txt");
  const Esito esito = esegui(cartella, "x");
  EXPECT_EQ(esito.uscita, kDizionarioMancante);
  termina_con(esito, 1, causa("dizionario.txt", ragione_cartella()));
}

// ---------------------------------------------------------------------------
// Deliberate changes: no fixed limits
// ---------------------------------------------------------------------------

TEST(SenzaLimiti, NomeDiTrecentoByte) {
  ASSERT_EQ(kNomeLungo.size(), 300u);
  Cartella cartella({{"elenco.txt", "a.txt " + kNomeLungo + "\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}});
  cartella.crea_cartella(std::string(150, 'd'));
  cartella.scrivi(kNomeLungo, "sole luna\n");
  const Esito esito = esegui(cartella, "sole\n");
  EXPECT_EQ(esito.uscita, completo(riga(kNomeLungo, "sole") + riga("a.txt", "sole")));
  termina_con(esito, 0);
}

// A page of 3000 distinct words: more than 999 tokens and a page text of
// more than 10024 bytes, all of it indexed.
std::string parole_numerate(const std::string& prefisso, int quante) {
  std::string testo;
  for (int i = 0; i < quante; ++i) testo += prefisso + std::to_string(i) + (i % 10 == 9 ? "\n" : " ");
  return testo;
}

class PaginaLunga : public testing::TestWithParam<std::string> {};

TEST_P(PaginaLunga, OgniParolaIndicizzata) {
  const std::string pagina = parole_numerate("parola", 3000);
  Cartella cartella({{"elenco.txt", "a.txt b.txt\n"}, {"dizionario.txt", "parola5\n"}, {"a.txt", pagina}, {"b.txt", "x\n"}});
  const Esito esito = esegui(cartella, GetParam() + "\n");
  EXPECT_EQ(esito.uscita, completo(riga("a.txt", GetParam())));
  termina_con(esito, 0);
}

INSTANTIATE_TEST_SUITE_P(SenzaLimiti, PaginaLunga, testing::Values("parola0", "parola998", "parola999", "parola1000", "parola2999"));

TEST(SenzaLimiti, SitoConTestoLungo) {
  const std::string pagina = parole_numerate("parola", 3000);
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", pagina}});
  const Esito esito = esegui(cartella, "parola5\n");
  termina_con(esito, 0);
  std::string atteso = pagina;
  for (char& c : atteso) c = c == '\n' ? ' ' : c;
  ASSERT_GT(atteso.size(), 10024u);
  EXPECT_EQ(cartella.leggi("sito.txt"), atteso);
}

TEST(SenzaLimiti, ParoleLunghe) {
  const std::string lunga(300, 'a');
  const std::string parola_vuota_lunga(300, 'b');
  Cartella cartella({{"elenco.txt", "a.txt\n"},
                     {"dizionario.txt", parola_vuota_lunga + "\n"},
                     {"a.txt", "inizio " + lunga + " " + parola_vuota_lunga + " " + parola_vuota_lunga + "b\n"}});
  const std::vector<std::pair<std::string, std::string>> casi = {
      {lunga, riga("a.txt", lunga)},
      {lunga + "a", assente(lunga + "a")},
      {lunga.substr(1), assente(lunga.substr(1))},
      {parola_vuota_lunga, assente(parola_vuota_lunga)},
      {parola_vuota_lunga + "b", riga("a.txt", parola_vuota_lunga + "b")},
  };
  for (const auto& [domanda, risultato] : casi) {
    const Esito esito = esegui(cartella, domanda + "\n");
    EXPECT_EQ(esito.uscita, completo(risultato)) << domanda.size() << "-byte query";
    termina_con(esito, 0);
  }
}

// ---------------------------------------------------------------------------
// Deliberate changes: a page without words files nothing
// ---------------------------------------------------------------------------

struct CasoSenzaParole {
  const char* nome;
  std::string contenuto;  // of the page without words
  std::string sito;  // its page text, the scratch file's bytes after the run
};

void PrintTo(const CasoSenzaParole& caso, std::ostream* os) { *os << caso.nome; }

class PaginaSenzaParole : public testing::TestWithParam<CasoSenzaParole> {};

TEST_P(PaginaSenzaParole, NonPrendeLeParoleDellaPrecedente) {
  Cartella cartella({{"elenco.txt", "a.txt vuota.txt c.txt vuota.txt\n"},
                     {"dizionario.txt", "il\n"},
                     {"a.txt", "solo qui\n"},
                     {"vuota.txt", GetParam().contenuto},
                     {"c.txt", "anche qui\n"}});
  const std::vector<std::pair<std::string, std::string>> casi = {
      {"solo", riga("a.txt", "solo")},
      {"qui", riga("c.txt", "qui") + riga("a.txt", "qui")},
      {"anche", riga("c.txt", "anche")},
  };
  for (const auto& [domanda, risultato] : casi) {
    const Esito esito = esegui(cartella, domanda + "\n");
    EXPECT_EQ(esito.uscita, completo(risultato)) << domanda;
    termina_con(esito, 0);
    EXPECT_EQ(cartella.leggi("sito.txt"), GetParam().sito);
  }
}

INSTANTIATE_TEST_SUITE_P(Modifiche, PaginaSenzaParole,
                         testing::Values(CasoSenzaParole{"vuota", "", ""},
                                         CasoSenzaParole{"spazi", " \n\t\r\n", ""},
                                         CasoSenzaParole{"solo_parole_vuote", "il il\n", "il il "}),
                         PerNome());

// ---------------------------------------------------------------------------
// Deliberate changes: end of standard input before the query word
// ---------------------------------------------------------------------------

class IngressoFinito : public testing::TestWithParam<std::string> {};

TEST_P(IngressoFinito, NessunaRicerca) {
  Cartella cartella(kDuePagine);
  const Esito esito = esegui(cartella, GetParam());
  EXPECT_EQ(esito.uscita, kPrompt + kChiusura);
  termina_con(esito, 0);
}

INSTANTIATE_TEST_SUITE_P(Modifiche, IngressoFinito, testing::Values("", "\n", " \t\r\n\n\v\f "));

TEST(Modifiche, IngressoFinitoConElencoVuoto) {
  Cartella cartella({{"elenco.txt", ""}});
  const Esito esito = esegui(cartella, "");
  EXPECT_EQ(esito.uscita, kPrompt + kChiusura);
  termina_con(esito, 0);
}

// ---------------------------------------------------------------------------
// The page list edited while the program waits at the prompt
// ---------------------------------------------------------------------------

struct CasoModifica {
  const char* nome;
  void (*modifica)(const Cartella&);
  std::string risultato;
};

void PrintTo(const CasoModifica& caso, std::ostream* os) { *os << caso.nome; }

class ElencoModificato : public testing::TestWithParam<CasoModifica> {};

TEST_P(ElencoModificato, NomiAlMomentoDellaRiga) {
  Cartella cartella({{"elenco.txt", "a.txt b.txt c.txt\n"},
                     {"dizionario.txt", ""},
                     {"a.txt", "sole\n"},
                     {"b.txt", "luna\n"},
                     {"c.txt", "sole\n"}});
  Processo processo(cartella, programma::interattivo());
  ASSERT_TRUE(processo.attendi_uscita(kPrompt));
  GetParam().modifica(cartella);
  processo.invia("sole\n");
  processo.chiudi_ingresso();
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, completo(GetParam().risultato));
  termina_con(esito, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Interattivo, ElencoModificato,
    testing::Values(
        CasoModifica{"rinominato",
                     [](const Cartella& c) { c.scrivi("elenco.txt", "uno.txt\n\ndue.txt tre.txt quattro.txt\n"); },
                     riga("tre.txt", "sole") + riga("uno.txt", "sole")},
        CasoModifica{"accorciato", [](const Cartella& c) { c.scrivi("elenco.txt", "uno.txt due.txt\n"); },
                     riga("c.txt", "sole") + riga("uno.txt", "sole")},
        CasoModifica{"svuotato", [](const Cartella& c) { c.scrivi("elenco.txt", " \n"); },
                     riga("c.txt", "sole") + riga("a.txt", "sole")},
        CasoModifica{"rimosso", [](const Cartella& c) { c.rimuovi("elenco.txt"); },
                     riga("c.txt", "sole") + riga("a.txt", "sole")},
        CasoModifica{"sostituito_da_cartella",
                     [](const Cartella& c) {
                       c.rimuovi("elenco.txt");
                       c.crea_cartella("elenco.txt");
                     },
                     riga("c.txt", "sole") + riga("a.txt", "sole")}),
    PerNome());

TEST(Interattivo, PromptPrimaDellaLettura) {
  // The prompt is on standard output while the program waits for the word.
  Cartella cartella(kDuePagine);
  Processo processo(cartella, programma::interattivo());
  ASSERT_TRUE(processo.attendi_uscita(kPrompt));
  EXPECT_TRUE(processo.vivo_dopo(200ms));
  EXPECT_EQ(processo.uscita(), kPrompt);
  processo.invia("  \n\n");
  EXPECT_TRUE(processo.vivo_dopo(200ms));
  EXPECT_EQ(processo.uscita(), kPrompt);
  processo.invia("ora");
  processo.chiudi_ingresso();
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, completo(riga("b.txt", "ora")));
  termina_con(esito, 0);
}

// ---------------------------------------------------------------------------
// Deliberate changes: bytes are bytes
// ---------------------------------------------------------------------------

using namespace std::string_literals;

TEST(Byte, NulNellaPaginaENellaRicerca) {
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", "x\0y\n"s}, {"a.txt", "inizio ab\0cd ab x\0y x\n"s}});
  const std::vector<std::pair<std::string, std::string>> casi = {
      {"ab\0cd"s, riga("a.txt", "ab\0cd"s)},
      {"ab", riga("a.txt", "ab")},
      {"ab\0"s, assente("ab\0"s)},
      {"x\0y"s, assente("x\0y"s)},
      {"x", riga("a.txt", "x")},
  };
  for (const auto& [domanda, risultato] : casi) {
    const Esito esito = esegui(cartella, domanda + "\n");
    EXPECT_EQ(esito.uscita, completo(risultato)) << testing::PrintToString(domanda);
    termina_con(esito, 0);
  }
  EXPECT_EQ(cartella.leggi("sito.txt"), "inizio ab\0cd ab x\0y x "s);
}

TEST(Byte, NulNelNomeDellaPagina) {
  // No file can have this name: the file "a" must not be read in its place.
  Cartella cartella({{"elenco.txt", "a\0b.txt\n"s}, {"dizionario.txt", ""}, {"a", "sole\n"}});
  const Esito esito = esegui(cartella, "x");
  EXPECT_EQ(esito.uscita, "Non trovo il file a\0b.txt\n"s);
  // On standard error the NUL byte shows as '?', as every control byte.
  termina_con(esito, 1, causa("a?b.txt", kInesistente));
}

TEST(Byte, CtrlZNellaRicerca) {
  // 0x1A is a plain byte in the query too, not an end of standard input.
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "inizio sole sole\x1A\n"}});
  const Esito esito = esegui(cartella, "sole\x1A\n");
  EXPECT_EQ(esito.uscita, completo(riga("a.txt", "sole\x1A")));
  termina_con(esito, 0);
}

// Every byte but white space, in one word.
std::string ogni_byte() {
  std::string parola;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (std::string_view(" \t\n\v\f\r").find(c) == std::string_view::npos) parola += c;
  }
  return parola;
}

TEST(Byte, TuttiIByteNellaPaginaENellaRicerca) {
  // The word is the page's first token, cut at the blank alone, so it is
  // filed whole.
  const std::string parola = ogni_byte();
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", parola + "\n"}});
  const Esito esito = esegui(cartella, parola + "\n");
  EXPECT_EQ(esito.uscita, completo(riga("a.txt", parola)));
  termina_con(esito, 0);
  EXPECT_EQ(cartella.leggi("sito.txt"), parola + " ");
}

TEST(Byte, TuttiIByteNelNome) {
  if (programma::con_lanciatore()) {
    GTEST_SKIP() << "names reach the file system through the launcher's own character conversion, so a name "
                    "made of raw bytes here is not the name the program opens there";
  }
  std::string nome;
  for (const char c : ogni_byte()) {
    if (c != '\0' && c != '/') nome += c;
  }
  Cartella cartella({{"elenco.txt", nome + "\n"}, {"dizionario.txt", ""}, {nome, "sole\n"}});
  const Esito esito = esegui(cartella, "sole\n");
  EXPECT_EQ(esito.uscita, completo(riga(nome, "sole")));
  termina_con(esito, 0);
}

TEST(Byte, OgniCarattereDiUnNomeDiWindows) {
  // Every printable ASCII byte that a Windows file name may hold, so this
  // runs through Wine too: the name reaches the file system as given.
  std::string nome;
  for (char c = '!'; c < '\x7F'; ++c) {
    if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) nome += c;
  }
  Cartella cartella({{"elenco.txt", nome + "\n"}, {"dizionario.txt", ""}, {nome, "sole\n"}});
  const Esito esito = esegui(cartella, "sole\n");
  EXPECT_EQ(esito.uscita, completo(riga(nome, "sole")));
  termina_con(esito, 0);
}

// ---------------------------------------------------------------------------
// Standard error
// ---------------------------------------------------------------------------

TEST(Progresso, MaiSenzaTerminale) {
  // The build must last long enough for a progress line to be due on a
  // terminal (half a second): the page list grows until it does.
  const std::string pagina = parole_numerate("p", 200);
  for (int pagine = 1000; pagine <= 256000; pagine *= 4) {
    std::string elenco;
    for (int i = 0; i < pagine; ++i) elenco += "a.txt\n";
    Cartella cartella({{"elenco.txt", elenco}, {"dizionario.txt", "il\n"}, {"a.txt", pagina}});
    const auto inizio = std::chrono::steady_clock::now();
    const Esito esito = esegui(cartella, "p7\n");
    const auto durata = std::chrono::steady_clock::now() - inizio;
    termina_con(esito, 0);
    const auto righe = static_cast<std::size_t>(pagine);
    EXPECT_EQ(esito.uscita.size(), kPrompt.size() + righe * riga("a.txt", "p7").size() + kChiusura.size());
    if (durata > 600ms || HasFailure()) return;
  }
  ADD_FAILURE() << "no page list made the build last 600 ms";
}

}  // namespace
