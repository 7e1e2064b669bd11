// Unit tests of the filters: the worked examples, both filters against the
// plain quadratic scans they replace, keys moving along with their words,
// and the cutter that runs them as it cuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "aiuti_unita.hpp"
#include "allocazioni_rifiutate.hpp"
#include "libre.hpp"

using namespace std::string_literals;

namespace {

using namespace aiuti;

InsiemeParole insieme_di(const std::vector<std::string>& parole) {
  InsiemeParole insieme;
  for (const std::string& parola : parole) insieme.inserisci(parola);
  return insieme;
}

TEST(FiltroParoleVuote, WorkedExampleAndEdgeCases) {
  struct Caso {
    const char* descrizione;
    std::vector<std::string> stop;
    std::vector<std::string> lista;
    std::vector<std::string> attese;
  };
  const std::vector<Caso> casi = {
      {"the worked example", {"il", "la", "di"}, {"il", "gatto", "di", "il", "il", "mare", "la"}, {"gatto", "mare"}},
      {"an empty list", {"il"}, {}, {}},
      {"one stop word in a row", {"il"}, {"il", "il", "il", "gatto"}, {"gatto"}},
      {"exact matches alone", {"il"}, {"Il", "ilo", "i", "il"}, {"Il", "ilo", "i"}},
      {"punctuation is compared too", {"il,"}, {"il", "il,", ",il"}, {"il", ",il"}},
      {"NUL and high bytes", {"a\0"s, "\xE8"}, {"a", "a\0"s, "\xE8", "\xE9", "a\0\0"s}, {"a", "\xE9", "a\0\0"s}},
      {"no stop words", {}, {"il", "la"}, {"il", "la"}},
      {"every word a stop word", {"a", "b"}, {"b", "a", "b"}, {}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.descrizione);
    ListaDiProva prova(caso.lista);
    verifica_filtrata(prova, filtra_parole_vuote(prova.lista, prova.num(), insieme_di(caso.stop), prova.chiavi),
                      caso.attese);
  }
}

TEST(Confronta, WorkedExamplesAndEdgeCases) {
  struct Caso {
    std::vector<std::string> lista;
    std::vector<std::string> attese;
  };
  const std::vector<Caso> casi = {
      {{"casa", "mare", "casa", "sole", "mare", "casa"}, {"casa", "mare", "sole"}},
      {{"la", "casa", "casa", "casa"}, {"la", "casa"}},
      {{}, {}},
      {{"uno"}, {"uno"}},
      {{"x", "x", "x", "x", "x"}, {"x"}},
      {{"a", "b", "a", "b", "a", "b"}, {"a", "b"}},
      {{"Casa", "casa", "CASA", "casa"}, {"Casa", "casa", "CASA"}},
      {{"casa", "casale", "cas", "casa"}, {"casa", "casale", "cas"}},
      {{"a\0"s, "a", "a\0"s, "\xE8", "\xE8"}, {"a\0"s, "a", "\xE8"}},
  };
  InsiemeParole visti;  // reused, as from page to page
  for (const Caso& caso : casi) {
    ListaDiProva prova(caso.lista);
    const std::vector<std::string_view> prima(prova.lista.begin(), prova.lista.end());
    const std::int64_t conteggio = confronta(prova.lista, prova.num(), visti, prova.chiavi);
    verifica_filtrata(prova, conteggio, caso.attese);
    // The first occurrence is the one kept: the same view, not an equal one.
    for (std::int64_t i = 0; i < conteggio; ++i) {
      const std::string_view tenuta = prova.lista[static_cast<std::size_t>(i)];
      for (const std::string_view originale : prima) {
        if (originale == tenuta) {
          EXPECT_EQ(tenuta.data(), originale.data());
          break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The filters against the plain scans they replace
// ---------------------------------------------------------------------------

// Removes the entry at `p`: every later entry moves down one slot and the
// slot freed at the end gets a null view.
void modello_rimuovi(Lista& argv, std::int64_t p, std::int64_t& n) {
  for (std::int64_t k = p; k <= n - 2; ++k) argv[static_cast<std::size_t>(k)] = argv[static_cast<std::size_t>(k + 1)];
  --n;
  argv[static_cast<std::size_t>(n)] = std::string_view{};
}

bool modello_uguali(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// One pass over the list for every stop word, in the file's order.
std::int64_t modello_parole_vuote(Lista& argv, std::int64_t num, const std::vector<std::string>& stop) {
  for (const std::string& parola : stop) {
    for (std::int64_t pos = 0; pos <= num - 1;) {
      if (modello_uguali(argv[static_cast<std::size_t>(pos)], parola)) {
        modello_rimuovi(argv, pos, num);
      } else {
        ++pos;
      }
    }
  }
  return num;
}

// Every entry against every other position of the list.
std::int64_t modello_confronta(Lista& argv, std::int64_t num) {
  for (std::int64_t i = 0; i <= num - 1; ++i) {
    for (std::int64_t l = 0; l <= num - 1;) {
      if (l != i && modello_uguali(argv[static_cast<std::size_t>(l)], argv[static_cast<std::size_t>(i)])) {
        modello_rimuovi(argv, l, num);
      } else {
        ++l;
      }
    }
  }
  return num;
}

// The first slot where two lists differ by view (address and length, so a
// kept entry must be the very same one), or "" when they are the same.
std::string differenza(const Lista& ottenuta, const Lista& attesa) {
  if (ottenuta.size() != attesa.size()) return "sizes differ";
  for (std::size_t i = 0; i < attesa.size(); ++i) {
    if (ottenuta[i].data() != attesa[i].data() || ottenuta[i].size() != attesa[i].size()) {
      return "slot " + std::to_string(i) + ": '" + std::string(ottenuta[i]) + "' instead of '" +
             std::string(attesa[i]) + "'" + (attesa[i].data() == nullptr ? " (null)" : "");
    }
  }
  return "";
}

// A seeded random page: short words over a small alphabet with NUL and high
// bytes, so that repeats abound, and a dictionary drawn from the same words.
struct CasoCasuale {
  explicit CasoCasuale(unsigned seme) : caso(seme) {
    const std::size_t lunghezza = caso() % 90;
    for (std::size_t i = 0; i < lunghezza; ++i) parole.push_back(parola());
    const std::size_t n_stop = caso() % 9;
    for (std::size_t i = 0; i < n_stop; ++i) stop.push_back(parola());
    for (const std::string& parola_stop : stop) {
      testo_dizionario += bianchi() + parola_stop;
    }
    testo_dizionario += bianchi();
  }

  std::string parola() {
    static const std::string alfabeto = "ab\0\xE8\xFF."s;
    // Now and then a long word, one of a few that differ in their last byte.
    if (caso() % 6 == 0) return "parolalunga" + std::string(1, alfabeto[caso() % alfabeto.size()]);
    std::string uscita(1 + caso() % 3, ' ');
    for (char& c : uscita) c = alfabeto[caso() % alfabeto.size()];
    return uscita;
  }

  std::string bianchi() {
    std::string uscita(caso() % 3, ' ');
    if (!testo_dizionario.empty()) uscita += ' ';  // words stay apart
    for (char& c : uscita) c = kBianchi[caso() % kBianchi.size()];
    return uscita;
  }

  // The word list, with a few slots past the null view that no filter may touch.
  Lista lista() const {
    Lista uscita(parole.begin(), parole.end());
    uscita.emplace_back();
    for (int i = 0; i < 3; ++i) uscita.push_back(kOltre);
    return uscita;
  }

  std::int64_t num() const { return static_cast<std::int64_t>(parole.size()); }

  static constexpr std::string_view kOltre = "oltre la fine";
  std::mt19937 caso;
  std::vector<std::string> parole;
  std::vector<std::string> stop;
  std::string testo_dizionario;
};

// "" when each of the first `num` keys is the key of the word in its slot.
std::string chiavi_sbagliate(const Lista& argv, const Chiavi& chiavi, std::int64_t num) {
  if (chiavi.size() < static_cast<std::size_t>(num)) return "fewer keys than words";
  for (std::size_t i = 0; i < static_cast<std::size_t>(num); ++i) {
    if (chiavi[i] != chiave_parola(argv[i])) return "key of slot " + std::to_string(i);
  }
  return "";
}

using FiltriControModello = CartellaDiProva;

TEST_F(FiltriControModello, GiveTheResultsOfThePlainScansOnRandomLists) {
  InsiemeParole visti;  // reused across pages, as the page loop does
  for (unsigned seme = 1; seme <= 600; ++seme) {
    SCOPED_TRACE("seed " + std::to_string(seme));
    const CasoCasuale caso(seme);

    Lista modello = caso.lista();
    const std::int64_t num_modello = modello_parole_vuote(modello, caso.num(), caso.stop);

    // Each kept word's key moves along with it.
    Lista dall_insieme = caso.lista();
    Chiavi chiavi_insieme = chiavi_di(dall_insieme, caso.num());
    EXPECT_EQ(filtra_parole_vuote(dall_insieme, caso.num(), insieme_di(caso.stop), chiavi_insieme), num_modello);
    ASSERT_EQ(differenza(dall_insieme, modello), "");
    ASSERT_EQ(chiavi_sbagliate(dall_insieme, chiavi_insieme, num_modello), "");

    scrivi("dizionario.txt", caso.testo_dizionario);
    Dizionario dizionario;
    Lista dal_file = caso.lista();
    Chiavi chiavi = chiavi_di(dal_file, caso.num());
    EXPECT_EQ(make_dictionary(dal_file, caso.num(), dizionario, chiavi), num_modello);
    ASSERT_EQ(differenza(dal_file, modello), "");
    ASSERT_EQ(chiavi_sbagliate(dal_file, chiavi, num_modello), "");

    // The duplicate filter after the stop-word filter, as in the page loop,
    // and on the whole list.
    const std::int64_t senza_doppi = modello_confronta(modello, num_modello);
    EXPECT_EQ(confronta(dal_file, num_modello, visti, chiavi), senza_doppi);
    ASSERT_EQ(differenza(dal_file, modello), "");
    ASSERT_EQ(chiavi_sbagliate(dal_file, chiavi, senza_doppi), "");

    Lista intera_modello = caso.lista();
    const std::int64_t intera_senza_doppi = modello_confronta(intera_modello, caso.num());
    Lista intera = caso.lista();
    Chiavi chiavi_intera = chiavi_di(intera, caso.num());
    EXPECT_EQ(confronta(intera, caso.num(), visti, chiavi_intera), intera_senza_doppi);
    ASSERT_EQ(differenza(intera, intera_modello), "");
    ASSERT_EQ(chiavi_sbagliate(intera, chiavi_intera, intera_senza_doppi), "");
  }
}

// ---------------------------------------------------------------------------
// The cutter against the one-thread routines it stands for
// ---------------------------------------------------------------------------

// A seeded random page text over few words, so that repeats and stop words
// abound: short and long words over a small alphabet with NUL and high
// bytes, apart by blanks, delimiters and white space that is no delimiter;
// sometimes a long run of raw bytes. From empty to a few blocks long.
struct TestoCasuale {
  explicit TestoCasuale(unsigned seme) : caso(seme) {
    for (int i = 0; i < 12; ++i) vocabolario.push_back(parola());
    const std::size_t n_stop = caso() % 6;
    for (std::size_t i = 0; i < n_stop; ++i) stop.inserisci(vocabolario[caso() % vocabolario.size()]);
    // Now and then a stop word that holds a delimiter: only a first token
    // can equal it.
    composta = vocabolario[0] + "." + vocabolario[1];
    if (caso() % 4 == 0) stop.inserisci(composta);
    const std::size_t lunghezze[] = {0, 40, 300, TaglioABlocchi::kBlocco + 50, 3 * TaglioABlocchi::kBlocco};
    const std::size_t lunghezza = caso() % (1 + lunghezze[caso() % std::size(lunghezze)]);
    if (caso() % 4 == 0) testo = composta;
    while (testo.size() < lunghezza) {
      if (caso() % 50 == 0) {
        for (std::size_t i = caso() % 3000; i > 0; --i) testo += kAlfabeto[caso() % kAlfabeto.size()];
      } else {
        testo += separatore() + vocabolario[caso() % vocabolario.size()];
      }
    }
  }

  std::string parola() {
    std::string uscita(1 + caso() % (caso() % 3 == 0 ? 12 : 4), ' ');
    for (char& c : uscita) c = kLettere[caso() % kLettere.size()];
    return uscita;
  }

  std::string separatore() {
    static const std::vector<std::string> separatori = {" ", " ", " ", ". ", ",", "'", "\xAB", " \xBB ", "\x92",
                                                        "--", "  ", "\t", "\n", "(!)", "\xC2\xAB", " \xC2\xBB ",
                                                        "\xE2\x80\x99"};
    return separatori[caso() % separatori.size()];
  }

  inline static const std::string kLettere = "ab\0\x80\xE8\xFF"s;
  inline static const std::string kAlfabeto = kLettere + " .,'\xAB\xBB\x92\t";
  std::mt19937 caso;
  std::vector<std::string> vocabolario;
  std::string composta;  // the set holds views: the words it was given stay here
  InsiemeParole stop;
  std::string testo;
};

TEST(Tagliatore, GivesWhatTheTokenizerAndBothFiltersGive) {
  Tagliatore tagliatore;  // reused, as from page to page
  InsiemeParole visti;
  Lista ottenuta = {"parole", "di", "prima"};
  Chiavi chiavi = {1, 2, 3, 4};
  std::size_t parole_tenute = 0;
  for (unsigned seme = 1; seme <= 1000; ++seme) {
    // Each text in one character set, the two in turn.
    const Codifica codifica = seme % 2 == 0 ? Codifica::utf8 : Codifica::windows_1252;
    SCOPED_TRACE("seed " + std::to_string(seme));
    const TestoCasuale caso(seme);
    // In a heap buffer of its exact size, so that the address checker sees
    // any read past either end.
    const std::unique_ptr<char[]> buffer(new char[caso.testo.size()]);
    std::copy(caso.testo.begin(), caso.testo.end(), buffer.get());
    const std::string_view testo(buffer.get(), caso.testo.size());

    Lista attesa;
    Chiavi chiavi_attese;
    std::int64_t n = taglia_token(testo, attesa, chiavi_attese, codifica);
    n = filtra_parole_vuote(attesa, n, caso.stop, chiavi_attese);
    n = confronta(attesa, n, visti, chiavi_attese);
    const auto quante = static_cast<std::size_t>(n);
    attesa.resize(quante + 1);
    chiavi_attese.resize(quante);

    ASSERT_EQ(tagliatore.estrai(testo, caso.stop, ottenuta, chiavi, codifica), n);
    ASSERT_EQ(differenza(ottenuta, attesa), "");
    ASSERT_EQ(chiavi, chiavi_attese);
    parole_tenute += quante;
  }
  // The cases reach far enough: pages of several blocks and many words.
  EXPECT_GT(parole_tenute, 2000u);
}

// A page of many tokens and few words: the lists hold the words kept and
// one block's tokens, not the page's tokens.
TEST(Tagliatore, ListsGrowWithTheWordsKeptNotWithTheTokens) {
  std::string testo;
  while (testo.size() < (std::size_t{2} << 20)) testo += "il mare, la  sole.  sole\xE8 il ";
  const InsiemeParole stop = insieme_di({"il", "la"});
  Tagliatore tagliatore;
  Lista vet;
  Chiavi chiavi;
  ASSERT_EQ(tagliatore.estrai(testo, stop, vet, chiavi), 3);
  EXPECT_EQ(come_stringhe(vet, 3), (std::vector<std::string>{"mare", "sole", "sole\xE8"}));
  EXPECT_LE(vet.capacity(), 2 * TaglioABlocchi::kBlocco);
  EXPECT_LE(chiavi.capacity(), 2 * TaglioABlocchi::kBlocco);
}

// One cutter, page after page, with stop words that change between pages:
// a word added to the same set, a set emptied, another set built where the
// last one stood, long stop words among them. Each page drops exactly the
// stop words of its own call, never those sown for an earlier one.
TEST(Tagliatore, DropsTheStopWordsOfEachCallWhenTheyChange) {
  const std::string testo = "x il mare e la parola lunghissima, il sole e la parola lunghissima";
  Tagliatore tagliatore;
  Lista vet;
  Chiavi chiavi;
  const auto parole = [&](const InsiemeParole& stop) {
    const std::int64_t n = tagliatore.estrai(testo, stop, vet, chiavi);
    return come_stringhe(vet, n);
  };
  using Parole = std::vector<std::string>;
  const std::string lunga = "lunghissima";
  InsiemeParole stop;
  stop.inserisci("il");
  EXPECT_EQ(parole(stop), (Parole{"x", "mare", "e", "la", "parola", "lunghissima", "sole"}));
  EXPECT_EQ(parole(stop), (Parole{"x", "mare", "e", "la", "parola", "lunghissima", "sole"}));
  stop.inserisci("la");
  stop.inserisci(lunga);
  EXPECT_EQ(parole(stop), (Parole{"x", "mare", "e", "parola", "sole"}));
  stop.svuota();
  EXPECT_EQ(parole(stop), (Parole{"x", "il", "mare", "e", "la", "parola", "lunghissima", "sole"}));
  std::optional<InsiemeParole> altro;
  for (const char* vuota : {"e", "mare", "sole"}) {
    altro.emplace();  // likely at the same address as the one before
    altro->inserisci(vuota);
    Parole attese = {"x", "il", "mare", "e", "la", "parola", "lunghissima", "sole"};
    std::erase(attese, vuota);
    EXPECT_EQ(parole(*altro), attese) << vuota;
  }
}

// Memory that runs out part way through a page leaves the cutter usable:
// after each allocation of a page refused in turn, the same cutter cuts the
// page again as a fresh one does. The page's words come back in every
// block, so a set of words left over from the failed cut would drop them.
TEST(Tagliatore, StaysUsableAfterMemoryRunsOut) {
  std::string testo;
  for (int i = 0; testo.size() < 3 * TaglioABlocchi::kBlocco; ++i) {
    testo += "mare il sole, vento " + std::to_string(i % 97) + " ";
  }
  const InsiemeParole stop = insieme_di({"il"});
  Lista attesa;
  Chiavi chiavi_attese;
  const std::int64_t attese = Tagliatore().estrai(testo, stop, attesa, chiavi_attese);
  ASSERT_EQ(attese, 100);
  Tagliatore tagliatore;
  std::int64_t rifiutate = 0;
  for (std::int64_t n = 1;; ++n) {
    bool esaurita = false;
    {
      Lista vet;
      Chiavi chiavi;
      const RifiutaAllocazione rifiuta(n);
      try {
        tagliatore.estrai(testo, stop, vet, chiavi);
      } catch (const std::bad_alloc&) {
        esaurita = true;
      }
    }
    if (!esaurita) break;
    ++rifiutate;
    SCOPED_TRACE("after allocation " + std::to_string(n) + " was refused");
    Lista vet;
    Chiavi chiavi;
    ASSERT_EQ(tagliatore.estrai(testo, stop, vet, chiavi), attese);
    EXPECT_EQ(come_stringhe(vet, attese), come_stringhe(attesa, attese));
    EXPECT_EQ(chiavi, chiavi_attese);
  }
  // Refusals came after the first block's words were in the set of words
  // seen (from the third on).
  EXPECT_GE(rifiutate, 3);
}

}  // namespace
