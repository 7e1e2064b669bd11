// The hot path of the index build, in tokens per second and nanoseconds a
// token: page text, tokenizer, stop-word filter, duplicate filter and
// filing, each alone and all together (cutting and both filters also in the
// cutters' one pass), over seeded Zipf-distributed pages
// held in memory (no file system work: bench/esegui.py measures that). Beside
// them, what the scratch file's read-back costs on top of the file work: the
// copy of the bytes read, the page-text pass over bytes that are page text
// already, and the comparison of the bytes read back with those written,
// which shows that they are. And the two character sets' tokenizers, and
// the query over an index of 20,000 pages, in one chain and ignoring case
// in every chain (-i).
//
//   build/release/bench/bench_percorso
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "libre.hpp"

namespace {

constexpr std::size_t kVocabolario = 40000;
constexpr std::size_t kParoleVuote = 200;
constexpr std::size_t kPagine = 64;

struct Corpus {
  std::vector<std::string> parole;  // by rank
  std::vector<std::string> pagine;  // file contents
  std::vector<std::string> testi;   // their page texts
  std::string dizionario;
  InsiemeParole vuote;
  std::int64_t token = 0;  // over all pages

  // Pages of `minimo` to `massimo` words.
  Corpus(std::size_t minimo, std::size_t massimo) {
    std::mt19937_64 caso(20240601);
    const std::string lettere = "abcdefghilmnoprstuvz\xe0\xe8\xe9\xec\xf2\xf9";
    while (parole.size() < kVocabolario) {
      std::string parola;
      const std::size_t lunghezza = 2 + caso() % (3 + parole.size() / 4000);
      for (std::size_t i = 0; i < lunghezza; ++i) parola += lettere[caso() % (i + 1 < lunghezza ? 20 : lettere.size())];
      parole.push_back(parola);
    }
    std::vector<double> pesi;
    for (std::size_t r = 1; r <= kVocabolario; ++r) pesi.push_back(1.0 / static_cast<double>(r));
    std::discrete_distribution<std::size_t> zipf(pesi.begin(), pesi.end());
    const std::vector<std::string> separatori = {" ", " ", " ", " ", " ", " ", " ", " ", " ", " ",  " ", " ",
                                                 "\n", ", ", ". ", "'", " \xab", "\xbb ", "; ", "\r\n", "\x92", "-"};
    for (std::size_t k = 0; k < kPagine; ++k) {
      std::string pagina;
      const std::size_t n = minimo + caso() % (massimo - minimo + 1);
      for (std::size_t i = 0; i < n; ++i) pagina += parole[zipf(caso)] + separatori[caso() % separatori.size()];
      testo_pagina(pagina, testi.emplace_back());
      pagine.push_back(std::move(pagina));
      Lista lista;
      Chiavi chiavi;
      token += taglia_token(testi.back(), lista, chiavi);
    }
    for (std::size_t r = 0; r < kParoleVuote; ++r) dizionario += parole[r] + "\n";
    vuote = insieme_parole_vuote(dizionario);
  }
};

// Pages of 300 to 1,500 words; with `lunghe`, of 1,000 to 2,000.
const Corpus& corpus(bool lunghe = false) {
  static const Corpus c(300, 1500);
  if (!lunghe) return c;
  static const Corpus l(1000, 2000);
  return l;
}

// Tokens a second, and the time a token: the rate of tokens, inverted.
void riporta(benchmark::State& state, std::size_t pagine_per_giro, const Corpus& c = corpus()) {
  const double token_per_pagina = static_cast<double>(c.token) / kPagine;
  const double token =
      static_cast<double>(state.iterations()) * static_cast<double>(pagine_per_giro) * token_per_pagina;
  state.SetItemsProcessed(static_cast<std::int64_t>(token));
  state.counters["time_per_token"] =
      benchmark::Counter(token, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The page-text pass over every text of `testi`.
void passa_testo_pagina(benchmark::State& state, const std::vector<std::string>& testi) {
  std::string html;
  for (auto _ : state) {
    for (const std::string& testo : testi) testo_pagina(testo, html);
    benchmark::DoNotOptimize(html.data());
  }
  riporta(state, kPagine);
}

void TestoPagina(benchmark::State& state) { passa_testo_pagina(state, corpus().pagine); }
BENCHMARK(TestoPagina);

// The same pass over bytes that are page text already, as the scratch
// file's are when read back.
void TestoPaginaRiletto(benchmark::State& state) { passa_testo_pagina(state, corpus().testi); }
BENCHMARK(TestoPaginaRiletto);

// The bytes read back copied out of the reader's buffer into storage of
// their own.
void CopiaRiletto(benchmark::State& state) {
  const Corpus& c = corpus();
  std::string copia;
  for (auto _ : state) {
    for (const std::string& testo : c.testi) copia.assign(testo);
    benchmark::DoNotOptimize(copia.data());
  }
  riporta(state, kPagine);
}
BENCHMARK(CopiaRiletto);

// The bytes read back compared with the page text written: when equal,
// they are page text and need no second pass.
void ConfrontoRiletto(benchmark::State& state) {
  const Corpus& c = corpus();
  const std::vector<std::string> riletti = c.testi;
  std::size_t uguali = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < kPagine; ++k) {
      const std::string& scritto = c.testi[k];
      const std::string& riletto = riletti[k];
      uguali += riletto.size() == scritto.size() && std::memcmp(riletto.data(), scritto.data(), scritto.size()) == 0;
    }
    benchmark::DoNotOptimize(uguali);
  }
  riporta(state, kPagine);
}
BENCHMARK(ConfrontoRiletto);

void Tokenizer(benchmark::State& state) {
  const Corpus& c = corpus();
  Lista vet;
  Chiavi chiavi;
  for (auto _ : state) {
    for (const std::string& testo : c.testi) benchmark::DoNotOptimize(taglia_token(testo, vet, chiavi));
  }
  riporta(state, kPagine);
}
BENCHMARK(Tokenizer);

// The same texts cut as UTF-8: the block's delimiters marked first.
void TokenizerUtf8(benchmark::State& state) {
  const Corpus& c = corpus();
  Lista vet;
  Chiavi chiavi;
  for (auto _ : state) {
    for (const std::string& testo : c.testi) {
      benchmark::DoNotOptimize(taglia_token(testo, vet, chiavi, Codifica::utf8));
    }
  }
  riporta(state, kPagine);
}
BENCHMARK(TokenizerUtf8);

// A page's cut list and its keys.
struct Tagliata {
  Lista lista;
  Chiavi chiavi;
  std::int64_t num() const { return static_cast<std::int64_t>(lista.size() - 1); }
};

// The filters work in place, so each round starts from the cut lists.
std::vector<Tagliata> liste_tagliate() {
  std::vector<Tagliata> liste(kPagine);
  for (std::size_t k = 0; k < kPagine; ++k) taglia_token(corpus().testi[k], liste[k].lista, liste[k].chiavi);
  return liste;
}

void FiltroParoleVuote(benchmark::State& state) {
  const Corpus& c = corpus();
  const std::vector<Tagliata> originali = liste_tagliate();
  Tagliata pagina;
  for (auto _ : state) {
    for (const Tagliata& originale : originali) {
      pagina = originale;
      benchmark::DoNotOptimize(filtra_parole_vuote(pagina.lista, originale.num(), c.vuote, pagina.chiavi));
    }
  }
  riporta(state, kPagine);
}
BENCHMARK(FiltroParoleVuote);

void FiltroRipetute(benchmark::State& state) {
  const std::vector<Tagliata> originali = liste_tagliate();
  InsiemeParole visti;
  Tagliata pagina;
  for (auto _ : state) {
    for (const Tagliata& originale : originali) {
      pagina = originale;
      benchmark::DoNotOptimize(confronta(pagina.lista, originale.num(), visti, pagina.chiavi));
    }
  }
  riporta(state, kPagine);
}
BENCHMARK(FiltroRipetute);

// Cutting and both filters, as the cutters do them in one pass over the
// tokens (un_passo:1) or as the one-thread routines do them, one after the
// other over the whole page's list (un_passo:0); over the pages of 300 to
// 1,500 words (lunghe:0) or of 1,000 to 2,000 (lunghe:1).
void TaglioEFiltri(benchmark::State& state) {
  const bool un_passo = state.range(0) != 0;
  const Corpus& c = corpus(state.range(1) != 0);
  Lista argv;
  Chiavi chiavi;
  Tagliatore tagliatore;
  InsiemeParole visti;
  for (auto _ : state) {
    for (const std::string& testo : c.testi) {
      if (un_passo) {
        benchmark::DoNotOptimize(tagliatore.estrai(testo, c.vuote, argv, chiavi));
        continue;
      }
      std::int64_t token = taglia_token(testo, argv, chiavi);
      token = filtra_parole_vuote(argv, token, c.vuote, chiavi);
      benchmark::DoNotOptimize(confronta(argv, token, visti, chiavi));
    }
  }
  riporta(state, kPagine, c);
}
BENCHMARK(TaglioEFiltri)->ArgNames({"un_passo", "lunghe"})->ArgsProduct({{1, 0}, {0, 1}});

// Filing grows the index without end: a fresh one is started, off the
// clock, every few thousand pages.
void rinnova_ogni_tanto(benchmark::State& state, std::unique_ptr<Indice>& indice, std::int64_t pagina) {
  if (pagina % 4096 != 0) return;
  state.PauseTiming();
  indice = std::make_unique<Indice>();
  state.ResumeTiming();
}

void Archiviazione(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<Tagliata> liste = liste_tagliate();
  InsiemeParole visti;
  for (Tagliata& pagina : liste) {
    const auto n = filtra_parole_vuote(pagina.lista, pagina.num(), c.vuote, pagina.chiavi);
    confronta(pagina.lista, n, visti, pagina.chiavi);
  }
  auto indice = std::make_unique<Indice>();
  std::int64_t pagina = 0;
  for (auto _ : state) {
    for (const Tagliata& filtrata : liste) archivia_pagina(*indice, filtrata.lista, filtrata.chiavi, ++pagina);
    rinnova_ogni_tanto(state, indice, pagina);
  }
  riporta(state, kPagine);
}
BENCHMARK(Archiviazione);

// The path from the page text on: tokens, both filters and filing, over
// `testi`; bytes as read are made page text first.
void percorri(benchmark::State& state, const std::vector<std::string>& testi, bool byte_letti) {
  const Corpus& c = corpus();
  std::string html;
  Lista argv;
  Chiavi chiavi;
  Tagliatore tagliatore;
  auto indice = std::make_unique<Indice>();
  std::int64_t pagina = 0;
  for (auto _ : state) {
    for (const std::string& testo : testi) {
      if (byte_letti) testo_pagina(testo, html);
      tagliatore.estrai(byte_letti ? html : testo, c.vuote, argv, chiavi);
      archivia_pagina(*indice, argv, chiavi, ++pagina);
    }
    rinnova_ogni_tanto(state, indice, pagina);
  }
  riporta(state, kPagine);
}

// Everything a page costs once its file is read: page text, tokens, both
// filters and filing.
void PercorsoIntero(benchmark::State& state) { percorri(state, corpus().pagine, true); }
BENCHMARK(PercorsoIntero);

// The path once the page text is known: what is left for a page whose
// read-back equals what was written.
void PercorsoDaTesto(benchmark::State& state) { percorri(state, corpus().testi, false); }
BENCHMARK(PercorsoDaTesto);

// One query of the most frequent word that is no stop word over an index of
// 20,000 pages (the corpus's pages filed again and again, as in esegui.py's
// smaller corpus): its one chain, or with `ignora` the chains of every
// form that folds like it. The time is one query's; every node read is counted.
void Ricerca(benchmark::State& state) {
  const Corpus& c = corpus();
  static const std::unique_ptr<Indice> indice = [&] {
    auto nuovo = std::make_unique<Indice>();
    std::vector<Tagliata> liste = liste_tagliate();
    InsiemeParole visti;
    for (Tagliata& pagina : liste) {
      const auto n = filtra_parole_vuote(pagina.lista, pagina.num(), c.vuote, pagina.chiavi);
      confronta(pagina.lista, n, visti, pagina.chiavi);
    }
    for (std::int64_t pagina = 1; pagina <= 20000; ++pagina) {
      const Tagliata& filtrata = liste[static_cast<std::size_t>(pagina) % kPagine];
      archivia_pagina(*nuovo, filtrata.lista, filtrata.chiavi, pagina);
    }
    return nuovo;
  }();
  const std::string& parola = c.parole[kParoleVuote];
  const NomePagina nome = [](std::int64_t) { return std::string_view("p00001.txt"); };
  const bool ignora = state.range(0) != 0;
  std::string uscita;
  for (auto _ : state) {
    uscita.clear();
    if (ignora) {
      ricerca_senza_maiuscole(*indice, parola, Codifica::windows_1252, nome, uscita);
    } else {
      ricercaContatto(indice->catena(static_cast<std::size_t>(sum_of_ascii(parola))), parola, nome, uscita);
    }
    benchmark::DoNotOptimize(uscita.data());
  }
  std::size_t nodi = 0;
  for (std::size_t b = 0; b < kSecchi; ++b) {
    for ([[maybe_unused]] const elemento& nodo : indice->catena(b)) ++nodi;
  }
  state.counters["nodi"] = static_cast<double>(nodi);
  state.counters["righe"] = static_cast<double>(std::count(uscita.begin(), uscita.end(), '\n'));
  state.SetLabel(ignora ? "the chains of every form, folded" : "one chain");
}
BENCHMARK(Ricerca)->ArgName("ignora")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
