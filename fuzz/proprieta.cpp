#include "proprieta.hpp"

#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "composizione.hpp"
#include "indicizzazione.hpp"
#include "libre.hpp"
#include "modello.hpp"

namespace {

using modello::Parole;

constexpr std::size_t kMassimoPagine = 16;
constexpr std::size_t kMassimoDomande = 4096;

class Verifica {
 public:
  // The message is built only when the property fails.
  template <typename Messaggio>
  void controlla(bool vero, Messaggio&& messaggio) {
    if (!vero) violazioni_.push_back(messaggio());
  }
  Violazioni risultato() && { return std::move(violazioni_); }

 private:
  Violazioni violazioni_;
};

std::vector<std::string_view> taglia(std::string_view dati, std::string_view separatore) {
  std::vector<std::string_view> pezzi;
  for (;;) {
    const std::size_t dove = dati.find(separatore);
    if (dove == std::string_view::npos) break;
    pezzi.push_back(dati.substr(0, dove));
    dati.remove_prefix(dove + separatore.size());
  }
  pezzi.push_back(dati);
  return pezzi;
}

void scrivi_file(const std::string& nome, std::string_view byte) {
  std::ofstream file(nome, std::ios::binary | std::ios::trunc);
  file.write(byte.data(), static_cast<std::streamsize>(byte.size()));
}

std::string byte_del_file(const std::string& nome) {
  std::ifstream file(nome, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string elenca(const Parole& parole) {
  std::string testo = "[";
  for (std::size_t i = 0; i < parole.size(); ++i) testo += (i ? ", " : "") + mostra(parole[i]);
  return testo + "]";
}

// The first `conteggio` entries, or as many as there are.
Parole voci(const Lista& argv, std::int64_t conteggio) {
  Parole risultato;
  for (std::size_t i = 0; i < argv.size() && i < static_cast<std::size_t>(conteggio); ++i) {
    risultato.emplace_back(argv[i]);
  }
  return risultato;
}

// `argv` holds `attese` and then null entries up to position `fino`.
void controlla_lista(Verifica& v, const std::string& passo, const Lista& argv, std::int64_t conteggio,
                     const Parole& attese, std::size_t fino) {
  const std::string dove = passo + ": ";
  v.controlla(conteggio == static_cast<std::int64_t>(attese.size()), [&] {
    return dove + "count " + std::to_string(conteggio) + ", expected " + std::to_string(attese.size());
  });
  v.controlla(voci(argv, conteggio) == attese,
              [&] { return dove + elenca(voci(argv, conteggio)) + ", expected " + elenca(attese); });
  for (std::size_t i = 0; i < attese.size() && i < argv.size(); ++i) {
    v.controlla(argv[i].data() != nullptr, [&] { return dove + "null entry at " + std::to_string(i); });
  }
  v.controlla(argv.size() > fino, [&] { return dove + "list shorter than its null entries"; });
  for (std::size_t i = attese.size(); i <= fino && i < argv.size(); ++i) {
    v.controlla(argv[i].data() == nullptr, [&] { return dove + "entry " + std::to_string(i) + " not null"; });
  }
}

// Each of the first `conteggio` keys is the key of the word in its slot.
void controlla_chiavi(Verifica& v, const std::string& passo, const Lista& argv, const Chiavi& chiavi,
                      std::int64_t conteggio) {
  const auto n = static_cast<std::size_t>(conteggio);
  v.controlla(chiavi.size() >= n && argv.size() >= n, [&] { return passo + ": fewer keys than words"; });
  for (std::size_t i = 0; i < n && i < chiavi.size() && i < argv.size(); ++i) {
    v.controlla(chiavi[i] == chiave_parola(argv[i]), [&] {
      return passo + ": key of entry " + std::to_string(i) + " is not the key of " + mostra(argv[i]);
    });
  }
}

// One step of the word list: its words, its null entries and its keys.
void controlla_passo(Verifica& v, const std::string& passo, const Lista& argv, const Chiavi& chiavi,
                     std::int64_t conteggio, const Parole& attese, std::size_t fino) {
  controlla_lista(v, passo, argv, conteggio, attese, fino);
  controlla_chiavi(v, passo, argv, chiavi, conteggio);
}

// Properties of the duplicate filter that need no model: no two equal
// words, and exactly the first occurrences of `prima`, in their order.
void controlla_doppioni(Verifica& v, const Parole& prima, const Parole& dopo) {
  const std::set<std::string> distinte(dopo.begin(), dopo.end());
  v.controlla(distinte.size() == dopo.size(), [&] { return "filtered list holds two equal words: " + elenca(dopo); });
  Parole prime_occorrenze;
  std::set<std::string> viste;
  for (const std::string& parola : prima) {
    if (viste.insert(parola).second) prime_occorrenze.push_back(parola);
  }
  v.controlla(prime_occorrenze == dopo, [&] {
    return "filtered list " + elenca(dopo) + " is not the first occurrences " + elenca(prime_occorrenze);
  });
}

struct Pagina {
  std::string nome;
  std::string_view byte;
};

// One page through the in-memory routines.
void pagina_in_memoria(Verifica& v, const Pagina& pagina, const InsiemeParole& stop, const Parole& lista_stop,
                       InsiemeParole& visti, Tagliatore& tagliatore, Codifica codifica) {
  const bool utf8 = codifica == Codifica::utf8;
  const std::string attesa = modello::testo_pagina(pagina.byte, utf8);
  std::string testo;
  testo_pagina(pagina.byte, testo, codifica);
  v.controlla(testo == attesa,
              [&] { return pagina.nome + ": page text " + mostra(testo) + ", expected " + mostra(attesa); });

  Lista lista;
  Chiavi chiavi;
  const Parole token = modello::token(attesa, utf8);
  std::int64_t conteggio = taglia_token(testo, lista, chiavi, codifica);
  controlla_passo(v, pagina.nome + " taglia_token", lista, chiavi, conteggio, token, token.size());
  const Parole senza_stop = modello::senza_stop(token, lista_stop);
  conteggio = filtra_parole_vuote(lista, conteggio, stop, chiavi);
  controlla_passo(v, pagina.nome + " filtra_parole_vuote", lista, chiavi, conteggio, senza_stop, token.size());
  conteggio = confronta(lista, conteggio, visti, chiavi);
  const Parole filtrate = modello::senza_doppioni(senza_stop);
  controlla_passo(v, pagina.nome + " confronta", lista, chiavi, conteggio, filtrate, token.size());

  // The index's cutter, in one pass: the same words with the same keys.
  Lista tagliata;
  Chiavi chiavi_tagliate;
  conteggio = tagliatore.estrai(testo, stop, tagliata, chiavi_tagliate, codifica);
  controlla_passo(v, pagina.nome + " Tagliatore", tagliata, chiavi_tagliate, conteggio, filtrate, filtrate.size());
}

// One page through the files by the named one-thread routines, in the page
// loop's order; returns the words that the model says are filed for it.
Parole pagina_dai_file(Verifica& v, const Pagina& pagina, std::int64_t numero, const Parole& lista_stop,
                       Dizionario& dizionario, InsiemeParole& visti, Indice& indice, std::string& html,
                       Codifica codifica) {
  const bool utf8 = codifica == Codifica::utf8;
  const std::string attesa = modello::testo_pagina(pagina.byte, utf8);
  scrivi_file(pagina.nome, pagina.byte);
  {
    FileScrittura sito;
    v.controlla(sito.apri(kSito), [&] { return pagina.nome + ": scratch file not opened"; });
    std::string testo;
    testostringa(pagina.nome, testo, codifica);
    v.controlla(testo == attesa,
                [&] { return pagina.nome + ": testostringa " + mostra(testo) + ", expected " + mostra(attesa); });
    v.controlla(sito.scrivi_e_chiudi(testo), [&] { return pagina.nome + ": scratch file not written"; });
  }
  const std::string sito = byte_del_file(kSito);
  v.controlla(sito == attesa,
              [&] { return pagina.nome + ": scratch file holds " + mostra(sito) + ", expected " + mostra(attesa); });

  Lista argv;
  Chiavi chiavi;
  const Parole token = modello::token(attesa, utf8);
  std::int64_t conteggio = parser(argv, chiavi, html, codifica);
  controlla_passo(v, pagina.nome + " parser", argv, chiavi, conteggio, token, token.size());
  const Parole senza_stop = modello::senza_stop(token, lista_stop);
  conteggio = make_dictionary(argv, conteggio, dizionario, chiavi);
  controlla_passo(v, pagina.nome + " make_dictionary", argv, chiavi, conteggio, senza_stop, token.size());
  const Parole filtrate = modello::senza_doppioni(senza_stop);
  conteggio = confronta(argv, conteggio, visti, chiavi);
  controlla_passo(v, pagina.nome + " confronta", argv, chiavi, conteggio, filtrate, token.size());
  controlla_doppioni(v, senza_stop, voci(argv, conteggio));
  // Filed word by word up to the null entry, each under sum_of_ascii by
  // aggiungiContatto: the keyed filing is the page loop's, checked apart.
  if (argv.size() > static_cast<std::size_t>(conteggio) &&
      argv[static_cast<std::size_t>(conteggio)].data() == nullptr) {
    for (std::size_t y = 0; argv[y].data() != nullptr; ++y) {
      std::uint32_t& testa = indice.lista[static_cast<std::size_t>(sum_of_ascii(argv[y]))];
      testa = aggiungiContatto(indice.archivio, testa, numero, argv[y]);
    }
  }
  return filtrate;
}

// Chain b holds words of bucket b only, one word's pages strictly descend,
// and the chain is, node by node, the model's.
void controlla_indice(Verifica& v, const std::string& quale, const Indice& indice,
                      const std::vector<modello::Catena>& attese) {
  for (std::size_t b = 0; b < attese.size(); ++b) {
    const std::string dove = quale + " chain " + std::to_string(b);
    modello::Catena catena;
    std::map<std::string, std::int64_t> ultima_pagina;
    const Catena nodi = indice.catena(b);
    for (const elemento& nodo : nodi) {
      const std::string parola(parola_di(*nodi.archivio, nodo));
      v.controlla(modello::secchio(parola) == static_cast<int>(b), [&] { return dove + ": word " + mostra(parola); });
      const auto [posto, nuova] = ultima_pagina.emplace(parola, nodo.inf);
      const bool scende = nuova || posto->second > nodo.inf;
      v.controlla(scende, [&] { return dove + ": pages of " + mostra(parola) + " do not strictly descend"; });
      posto->second = nodo.inf;
      catena.emplace_back(nodo.inf, parola);
      if (catena.size() > attese[b].size()) break;
    }
    v.controlla(catena == attese[b], [&] { return dove + " differs from the model"; });
  }
}

std::string risposta_attesa(const std::string& domanda, const std::vector<std::set<std::string>>& filtrate) {
  std::string risposta;
  for (std::size_t k = filtrate.size(); k-- > 0;) {
    if (filtrate[k].count(domanda)) risposta += "Nella pagina P" + std::to_string(k + 1) + " abbiamo " + domanda + "\n";
  }
  if (risposta.empty()) risposta = "La parola \"" + domanda + "\" non compare in nessuna pagina";
  return risposta;
}

// Each page's filed words by their folded form: of the words that fold
// alike, the first in byte order.
using Piegate = std::vector<std::map<std::string, std::string>>;

Piegate piegate_di(const std::vector<std::set<std::string>>& filtrate, bool utf8) {
  Piegate piegate(filtrate.size());
  for (std::size_t k = 0; k < filtrate.size(); ++k) {
    // A set walks its words in byte order: the first one stays.
    for (const std::string& parola : filtrate[k]) piegate[k].emplace(modello::minuscola(parola, utf8), parola);
  }
  return piegate;
}

// Ignoring case: for page k, from the newest, the first in byte order of
// its filed words that fold like the query.
std::string risposta_senza_maiuscole(const std::string& domanda, const Piegate& piegate, bool utf8) {
  const std::string cercata = modello::minuscola(domanda, utf8);
  std::string risposta;
  for (std::size_t k = piegate.size(); k-- > 0;) {
    const auto trovata = piegate[k].find(cercata);
    if (trovata != piegate[k].end()) {
      risposta += "Nella pagina P" + std::to_string(k + 1) + " abbiamo " + trovata->second + "\n";
    }
  }
  if (risposta.empty()) risposta = "La parola \"" + domanda + "\" non compare in nessuna pagina";
  return risposta;
}

// The word with its first ASCII letter in the other case.
std::string altra_lettera(std::string parola) {
  for (char& c : parola) {
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
      c = static_cast<char>(c ^ 0x20);
      break;
    }
  }
  return parola;
}

// Every token, stop word and near miss is asked for: reported for page k
// exactly when it is a token of page k that equals no stop word; and,
// ignoring case, when page k holds such a token that folds alike.
void controlla_domande(Verifica& v, const Indice& indice, const std::vector<Pagina>& pagine,
                       const std::vector<Parole>& filtrate, const Parole& lista_stop, Codifica codifica) {
  const bool utf8 = codifica == Codifica::utf8;
  std::set<std::string> domande(lista_stop.begin(), lista_stop.end());
  for (const Pagina& pagina : pagine) {
    for (const std::string& token : modello::token(modello::testo_pagina(pagina.byte, utf8), utf8)) {
      domande.insert(token);
      domande.insert(token + "x");
      domande.insert(altra_lettera(token));
      if (token.size() > 1) domande.insert(token.substr(0, token.size() - 1));
    }
  }
  std::vector<std::set<std::string>> insiemi;
  for (const Parole& parole : filtrate) insiemi.emplace_back(parole.begin(), parole.end());
  const Piegate piegate = piegate_di(insiemi, utf8);
  std::vector<std::string> nomi;
  for (std::size_t k = 1; k <= pagine.size(); ++k) nomi.push_back("P" + std::to_string(k));
  const NomePagina nome = [&](std::int64_t pagina) -> std::string_view {
    return nomi.at(static_cast<std::size_t>(pagina - 1));
  };

  std::size_t chieste = 0;
  for (const std::string& domanda : domande) {
    if (++chieste > kMassimoDomande) break;
    v.controlla(sum_of_ascii(domanda) == modello::secchio(domanda), [&] { return "bucket of " + mostra(domanda); });
    std::string risposta;
    ricercaContatto(indice.catena(static_cast<std::size_t>(sum_of_ascii(domanda)) % 53), domanda, nome, risposta);
    const std::string attesa = risposta_attesa(domanda, insiemi);
    v.controlla(risposta == attesa,
                [&] { return "query " + mostra(domanda) + ": " + mostra(risposta) + ", expected " + mostra(attesa); });
    risposta.clear();
    ricerca_senza_maiuscole(indice, domanda, codifica, nome, risposta);
    const std::string senza = risposta_senza_maiuscole(domanda, piegate, utf8);
    v.controlla(risposta == senza, [&] {
      return "query ignoring case " + mostra(domanda) + ": " + mostra(risposta) + ", expected " + mostra(senza);
    });
  }
}

// Tiny ring bounds, from one place and no bytes on, and the counts of
// cutters and filers, from one of each to a filer for every chain, picked
// by the input so that the fuzzer meets every order of pages against them.
LimitiCoda limiti_per(std::string_view dati) {
  constexpr std::size_t kByte[] = {0, 16, 256, 4096};
  return {1 + dati.size() % 3, kByte[dati.size() / 3 % 4]};
}

// The character set, picked by the input too, from other bits of the same sum.
Codifica codifica_per(std::string_view dati) {
  std::size_t somma = 0;
  for (char c : dati.substr(0, 64)) somma += static_cast<unsigned char>(c);
  return somma / 20 % 2 == 0 ? Codifica::windows_1252 : Codifica::utf8;
}

Squadra squadra_per(std::string_view dati) {
  constexpr std::size_t kArchivisti[] = {1, 2, 3, 7, 53};
  std::size_t somma = 0;
  for (char c : dati.substr(0, 64)) somma += static_cast<unsigned char>(c);
  return {1 + somma % 4, kArchivisti[somma / 4 % 5]};
}

// The pages into `indice` through the page loop that ships, its cutters,
// filers and keyed routines included, from a page list naming them: it names
// them as listed and leaves the last one's text in the scratch file.
void dal_ciclo(Verifica& v, const std::vector<Pagina>& pagine, LimitiCoda limiti, Squadra squadra, Codifica codifica,
               Indice& indice) {
  std::string elenco;
  NomiIndicizzati attesi;
  for (const Pagina& pagina : pagine) {
    elenco += pagina.nome + "\n";
    attesi.push_back(pagina.nome);
  }
  scrivi_file(kElenco, elenco);
  const NomiIndicizzati nomi =
      costruisci_indice(indice, {limiti, squadra, Esecuzione::thread_propri, {}, codifica});
  v.controlla(nomi == attesi, [&] { return "page loop: names " + elenca(nomi) + ", expected " + elenca(attesi); });
  const std::string sito = byte_del_file(kSito);
  const std::string ultima =
      pagine.empty() ? "" : modello::testo_pagina(pagine.back().byte, codifica == Codifica::utf8);
  v.controlla(sito == ultima,
              [&] { return "page loop: scratch file holds " + mostra(sito) + ", expected " + mostra(ultima); });
}

void pipeline(Verifica& v, std::string_view dati) {
  std::vector<std::string_view> pezzi = taglia(dati, kSeparatore);
  std::string_view byte_dizionario;
  if (pezzi.size() > 1) {
    byte_dizionario = pezzi.back();
    pezzi.pop_back();
  }
  if (pezzi.size() > kMassimoPagine) pezzi.resize(kMassimoPagine);
  std::vector<Pagina> pagine;
  for (std::size_t k = 0; k < pezzi.size(); ++k) pagine.push_back({"pagina" + std::to_string(k + 1), pezzi[k]});

  const Codifica codifica = codifica_per(dati);
  const Parole lista_stop = modello::parole_di_file(byte_dizionario);
  InsiemeParole stop;
  for (const std::string& parola : lista_stop) stop.inserisci(parola);
  scrivi_file(kDizionario, byte_dizionario);

  Dizionario dizionario;
  InsiemeParole visti;
  Tagliatore tagliatore;
  Indice indice;
  std::vector<std::string> html(pagine.size());
  std::vector<Parole> filtrate;
  for (std::size_t k = 0; k < pagine.size(); ++k) {
    pagina_in_memoria(v, pagine[k], stop, lista_stop, visti, tagliatore, codifica);
    filtrate.push_back(pagina_dai_file(v, pagine[k], static_cast<std::int64_t>(k + 1), lista_stop, dizionario, visti,
                                       indice, html[k], codifica));
  }
  const std::vector<modello::Catena> attese = modello::indice(filtrate);
  controlla_indice(v, "one-thread", indice, attese);

  Indice spedito;
  dal_ciclo(v, pagine, limiti_per(dati), squadra_per(dati), codifica, spedito);
  controlla_indice(v, "page loop", spedito, attese);
  controlla_domande(v, spedito, pagine, filtrate, lista_stop, codifica);
}

// ---------------------------------------------------------------------------
// Word readers
// ---------------------------------------------------------------------------

constexpr std::size_t kBufferLettori = 64 * 1024;

// Padding that ends just before, or just after, the readers' buffer
// boundary, so the words that follow it straddle the boundary.
std::string imbottitura(unsigned char modo, unsigned char scarto) {
  const std::size_t lunghezza = kBufferLettori - 32 + scarto % 64;
  switch (modo % 8) {
    case 1:
      return std::string(lunghezza, ' ');
    case 2:
      return std::string(lunghezza, 'w');
    case 3: {
      std::string righe;
      while (righe.size() < lunghezza) righe += "ab\r\n";
      righe.resize(lunghezza);
      return righe;
    }
    default:
      return {};
  }
}

void controlla_testo_riga(Verifica& v, const std::string& nome, const Parole& attese, std::int64_t posizione) {
  const std::optional<std::string> parola = testo_riga(nome, posizione);
  const auto n = static_cast<std::int64_t>(attese.size());
  if (posizione < 1 || posizione > n) {
    v.controlla(!parola,
                [&] { return nome + ": testo_riga(" + std::to_string(posizione) + ") gave a word past the end"; });
    return;
  }
  const std::string& attesa = attese[static_cast<std::size_t>(posizione - 1)];
  v.controlla(parola && *parola == attesa, [&] {
    return nome + ": testo_riga(" + std::to_string(posizione) + ") " + (parola ? mostra(*parola) : "nothing") +
           ", expected " + mostra(attesa);
  });
}

void controlla_lettore_parole(Verifica& v, const std::string& nome, const Parole& attese) {
  FileAperto file = apri_in_lettura(nome);
  v.controlla(static_cast<bool>(file), [&] { return nome + ": not opened"; });
  if (!file) return;
  LettoreParole lettore(file);
  v.controlla(lettore.leggibile(), [&] { return nome + ": LettoreParole not readable"; });
  Parole lette;
  std::string parola;
  LettoreParole::Esito esito;
  while ((esito = lettore.leggi(parola)) == LettoreParole::Esito::parola && lette.size() <= attese.size()) {
    lette.push_back(parola);
  }
  v.controlla(esito == LettoreParole::Esito::fine,
              [&] { return nome + ": LettoreParole did not end at the end of the file"; });
  v.controlla(lette == attese,
              [&] { return nome + ": LettoreParole read " + std::to_string(lette.size()) + " words, differing"; });
  parola = "~";
  v.controlla(lettore.leggi(parola) == LettoreParole::Esito::fine && parola == "~",
              [&] { return nome + ": LettoreParole after the end"; });
}

void controlla_leggi_parola(Verifica& v, const std::string& nome, const Parole& attese) {
  // A C stream, as standard input is one.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(nome.c_str(), "rb"), &std::fclose);
  if (!file) return;
  Parole lette;
  while (lette.size() <= attese.size()) {
    const std::optional<std::string> parola = leggi_parola(file.get());
    if (!parola) break;
    lette.push_back(*parola);
    // The byte that ended the word is left unread.
    const int dopo = std::getc(file.get());
    v.controlla(dopo == EOF || modello::bianco(static_cast<unsigned char>(dopo)),
                [&] { return nome + ": leggi_parola consumed the byte after " + mostra(*parola); });
  }
  v.controlla(lette == attese,
              [&] { return nome + ": leggi_parola read " + std::to_string(lette.size()) + " words, differing"; });
}

// What every reader must give for a file: its count, its words in order,
// its page text. `lungo` files are read only by the routines that buffer.
void controlla_file_di_parole(Verifica& v, const std::string& nome, std::string_view contenuto, bool lungo) {
  scrivi_file(nome, contenuto);
  // As a page list or dictionary, whose byte order mark goes; the query
  // word's reader takes the bytes as they are.
  const Parole attese = modello::parole_di_file(contenuto);
  const auto n = static_cast<std::int64_t>(attese.size());

  v.controlla(n_parole(nome) == n, [&] { return nome + ": n_parole"; });
  ContaParole conta(nome);
  v.controlla(conta.conta() == n && conta.conta() == n, [&] { return nome + ": ContaParole"; });
  const auto tutte = parole_file(nome);
  v.controlla(tutte && *tutte == attese, [&] {
    return nome + ": parole_file " + (tutte ? elenca(*tutte) : "nothing") + ", expected " + elenca(attese);
  });
  controlla_lettore_parole(v, nome, attese);
  const std::string pagina = modello::testo_pagina(contenuto);
  std::string testo;
  testostringa(nome, testo);
  v.controlla(testo == pagina, [&] { return nome + ": testostringa"; });
  const std::string pagina_utf8 = modello::testo_pagina(contenuto, true);
  testostringa(nome, testo, Codifica::utf8);
  v.controlla(testo == pagina_utf8, [&] { return nome + ": testostringa in UTF-8"; });
  if (lungo) {
    for (std::int64_t p : {std::int64_t{1}, n, n + 1}) controlla_testo_riga(v, nome, attese, p);
    return;
  }
  for (std::int64_t p = 0; p <= n + 1; ++p) controlla_testo_riga(v, nome, attese, p);
  controlla_leggi_parola(v, nome, modello::parole(contenuto));
  testo_pagina(contenuto, testo);
  v.controlla(testo == pagina, [&] { return nome + ": testo_pagina"; });
  for (const std::string& parola : attese) {
    if (sum_of_ascii(parola) != modello::secchio(parola)) {
      v.controlla(false, [&] { return nome + ": bucket of " + mostra(parola); });
      break;
    }
  }
}

void lettori(Verifica& v, std::string_view dati) {
  if (dati.size() < 2) {
    controlla_file_di_parole(v, kElenco, dati, false);
    return;
  }
  const auto modo = static_cast<unsigned char>(dati[0]);
  const auto scarto = static_cast<unsigned char>(dati[1]);
  const std::string_view corpo = dati.substr(2);
  controlla_file_di_parole(v, kElenco, corpo, false);
  const std::string prima = imbottitura(modo, scarto);
  if (!prima.empty()) controlla_file_di_parole(v, "elenco_lungo.txt", prima + std::string(corpo), true);
}

template <typename Controllo>
Violazioni esegui(std::string_view dati, Controllo&& controllo) {
  Verifica v;
  try {
    controllo(v, dati);
  } catch (const Arresto& arresto) {
    v.controlla(false, [&] { return "unexpected stop: " + mostra(arresto.messaggio); });
  } catch (const std::exception& eccezione) {
    v.controlla(false, [&] { return std::string("unexpected exception: ") + eccezione.what(); });
  }
  return std::move(v).risultato();
}

}  // namespace

Violazioni controlla_pipeline(std::string_view dati) { return esegui(dati, pipeline); }

Violazioni controlla_lettori(std::string_view dati) { return esegui(dati, lettori); }

std::string mostra(std::string_view byte) {
  std::string testo = "\"";
  for (char c : byte) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\' && c != '"') {
      testo += c;
    } else {
      char esadecimale[5];
      std::snprintf(esadecimale, sizeof esadecimale, "\\x%02X", u);
      testo += esadecimale;
    }
  }
  return testo + "\"";
}
