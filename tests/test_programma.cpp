// Whole-program tests: the built program in a directory of its own, without
// a controlling terminal, so the key wait never waits.
#include <gtest/gtest.h>

#include <string>

#include "programma.hpp"

namespace {

using programma::Cartella;
using programma::descrivi;
using programma::esegui;
using programma::Esito;

const std::string kPrompt = "Inserisci una parola da ricercare\n";
const std::string kChiusura = "\nPremi un tasto per uscire\n";

void atteso_stato(const Esito& esito, int stato) {
  EXPECT_TRUE(esito.uscito && esito.stato == stato) << descrivi(esito) << ", expected exit " << stato;
}

TEST(Risultati, PagineDallaPiuRecente) {
  Cartella cartella({{"elenco.txt", "p1.txt p2.txt p3.txt\np4.txt p5.txt p6.txt p7.txt\n"},
                     {"dizionario.txt", "il la\n"},
                     {"p1.txt", "uno\n"},
                     {"p2.txt", "il mare\n"},
                     {"p3.txt", "tre\n"},
                     {"p4.txt", "quattro\n"},
                     {"p5.txt", "mare, mare e mare.\n"},
                     {"p6.txt", "sei\n"},
                     {"p7.txt", "il Mare e il mare!\n"}});
  const Esito esito = esegui(cartella, "mare\n");
  EXPECT_EQ(esito.uscita, kPrompt +
                              "Nella pagina p7.txt abbiamo mare\n"
                              "Nella pagina p5.txt abbiamo mare\n"
                              "Nella pagina p2.txt abbiamo mare\n" +
                              kChiusura);
  EXPECT_EQ(esito.errori, "");
  atteso_stato(esito, 0);
}

TEST(Risultati, ParolaAssente) {
  Cartella cartella({{"elenco.txt", "a.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "casa\n"}});
  const Esito esito = esegui(cartella, "cas\n");
  EXPECT_EQ(esito.uscita, kPrompt + "La parola \"cas\" non compare in nessuna pagina" + kChiusura);
  atteso_stato(esito, 0);
}

TEST(Fallimenti, ElencoMancante) {
  Cartella cartella({{"dizionario.txt", ""}});
  const Esito esito = esegui(cartella, "x\n");
  EXPECT_EQ(esito.uscita, "Il file contenente l'elenco dei file non esiste\n");
  EXPECT_EQ(esito.errori, "");
  atteso_stato(esito, 1);
  EXPECT_FALSE(cartella.esiste("sito.txt"));
}

TEST(Sito, EsempioDiVentottoByte) {
  Cartella cartella({{"elenco.txt", "a.txt\n"},
                     {"dizionario.txt", ""},
                     {"a.txt", "Ciao, mondo!\nL'acqua  calda.\n"}});
  const Esito esito = esegui(cartella, "acqua\n");
  EXPECT_EQ(cartella.leggi("sito.txt"), "Ciao, mondo! L'acqua calda. ");
  EXPECT_EQ(esito.uscita, kPrompt + "Nella pagina a.txt abbiamo acqua\n" + kChiusura);
  atteso_stato(esito, 0);
}

TEST(Interattivo, ElencoModificatoAlPrompt) {
  Cartella cartella({{"elenco.txt", "a.txt b.txt\n"}, {"dizionario.txt", ""}, {"a.txt", "sole\n"}, {"b.txt", "sole\n"}});
  programma::Processo processo(cartella, programma::interattivo());
  ASSERT_TRUE(processo.attendi_uscita(kPrompt));
  cartella.scrivi("elenco.txt", "primo.txt secondo.txt\n");
  processo.invia("sole\n");
  processo.chiudi_ingresso();
  const Esito esito = processo.concludi();
  EXPECT_EQ(esito.uscita, kPrompt +
                              "Nella pagina secondo.txt abbiamo sole\n"
                              "Nella pagina primo.txt abbiamo sole\n" +
                              kChiusura);
  atteso_stato(esito, 0);
}

}  // namespace
