// Unit tests of the tokenizer: the worked examples and the edges of the
// delimiter set, the key of every token, and the scratch file read back and
// cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"

using namespace std::string_literals;

namespace {

using namespace aiuti;

// The tokens, checked to be views into the text and followed by the null
// view, and each key checked against the key of the token's bytes. The text
// is cut in a heap buffer of its exact size, so that the address checker
// sees any read before its start or past its end.
std::vector<std::string> tokens_con(std::string_view html, Codifica codifica, Istruzioni istruzioni) {
  const std::unique_ptr<char[]> buffer(new char[html.size()]);
  std::copy(html.begin(), html.end(), buffer.get());
  const std::string_view testo(buffer.get(), html.size());
  Lista vet = {"vecchia", "lista"};  // what an earlier page left
  Chiavi chiavi = {1, 2, 3};
  const std::int64_t conteggio = taglia_token(testo, vet, chiavi, codifica, istruzioni);
  EXPECT_EQ(vet.size(), static_cast<std::size_t>(conteggio) + 1);
  EXPECT_EQ(vet.back().data(), nullptr);
  EXPECT_GE(chiavi.size(), static_cast<std::size_t>(conteggio));
  for (std::size_t i = 0; i < static_cast<std::size_t>(conteggio) && i < chiavi.size(); ++i) {
    const std::string_view token = vet[i];
    EXPECT_FALSE(token.empty());
    EXPECT_TRUE(token.data() >= testo.data() && token.data() + token.size() <= testo.data() + testo.size());
    EXPECT_EQ(chiavi[i], chiave_parola(token)) << "token " << i << " of " << conteggio;
  }
  return come_stringhe(vet, conteggio);
}

// The tokens as the program cuts them, with the instructions this processor
// runs; where that is AVX-512, the portable code must cut the same.
std::vector<std::string> tokens_di(std::string_view html, Codifica codifica = Codifica::windows_1252) {
  std::vector<std::string> tokens = tokens_con(html, codifica, istruzioni_cpu());
  if (istruzioni_cpu() != Istruzioni::portabili) {
    EXPECT_EQ(tokens_con(html, codifica, Istruzioni::portabili), tokens) << "the portable code";
  }
  return tokens;
}

TEST(Tokenizer, CutsTheWorkedExamplesAndEdgeCases) {
  struct Caso {
    const char* descrizione;
    std::string html;
    std::vector<std::string> tokens;
  };
  const std::vector<Caso> casi = {
      {"the 28-byte example", kEsempioPagina, {"Ciao,", "mondo", "L", "acqua", "calda"}},
      {"a first word of delimiters only", "-- ciao ", {"--", "ciao"}},
      {"the first word keeps every delimiter", "'(Ciao.mondo)' altro ", {"'(Ciao.mondo)'", "altro"}},
      {"a later word of delimiters only", "uno ?!... due ", {"uno", "due"}},
      {"blanks before the first word", "   primo secondo ", {"primo", "secondo"}},
      {"no final blank", "primo, secondo,terzo", {"primo,", "secondo", "terzo"}},
      {"NUL bytes are token bytes", "a\0b c\0 \0 "s, {"a\0b"s, "c\0"s, "\0"s}},
      {"guillemets and the right quotation mark cut", "x \xABvia\xBB l\x92" "acqua ", {"x", "via", "l", "acqua"}},
      {"other curly quotes and no-break space do not", "x \x91uno\x94 \x93" "due\xA0tre ", {"x", "\x91uno\x94", "\x93" "due\xA0tre"}},
      {"an empty page text", "", {}},
      {"blanks only", "   ", {}},
      {"one word", "parola ", {"parola"}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(tokens_di(caso.html), caso.tokens) << caso.descrizione;
  }
}

// Every byte between two letters: a delimiter cuts a later word in two and
// leaves the first word whole; any other byte is part of both.
TEST(Tokenizer, EveryByteCutsALaterWordExactlyWhenItIsADelimiter) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const bool delimitatore = kDelimitatori.find(byte) != std::string::npos;
    const std::vector<std::string> dopo_il_primo =
        delimitatore ? std::vector<std::string>{"x", "a", "b"} : std::vector<std::string>{"x", "a" + byte + "b"};
    EXPECT_EQ(tokens_di("x a" + byte + "b "), dopo_il_primo) << "byte " << b;
    if (b == ' ') continue;  // a blank ends the first word too
    EXPECT_EQ(tokens_di("a" + byte + "b c "), (std::vector<std::string>{"a" + byte + "b", "c"})) << "byte " << b;
  }
}

// A token of every length from 1 to 20, made of NUL, high and plain bytes,
// as the first token at the text's start, as a later token that ends
// within the text's first 8 bytes, and as the last bytes of the text.
TEST(Tokenizer, KeysOfTokensOfEveryLengthAtTheTextsEdges) {
  const std::string byte = "\0\x80\xFF\xE8" "a\x7F\x01z"s;
  for (std::size_t n = 1; n <= 20; ++n) {
    std::string parola;
    for (std::size_t i = 0; i < n; ++i) parola += byte[(i + n) % byte.size()];
    SCOPED_TRACE("length " + std::to_string(n));
    EXPECT_EQ(tokens_di(parola), (std::vector<std::string>{parola}));
    EXPECT_EQ(tokens_di(parola + " x "), (std::vector<std::string>{parola, "x"}));
    EXPECT_EQ(tokens_di("x " + parola), (std::vector<std::string>{"x", parola}));
    EXPECT_EQ(tokens_di("x." + parola + " "), (std::vector<std::string>{"x." + parola}));
    EXPECT_EQ(tokens_di("x ." + parola + ","), (std::vector<std::string>{"x", parola}));
    EXPECT_EQ(tokens_di("  " + parola + " y"), (std::vector<std::string>{parola, "y"}));
  }
}

// Seeded random page texts of bytes of every kind, delimiters among them:
// the key the tokenizer computes for each token is the key of its bytes.
TEST(Tokenizer, KeysOfEveryTokenOfGeneratedPages) {
  const std::string byte = " \0\x80\xFF\xAB\xBB\x92" "abc.,'-"s;
  std::mt19937 caso(3);
  std::int64_t token = 0;
  for (int pagina = 0; pagina < 400; ++pagina) {
    std::string html(caso() % 200, ' ');
    for (char& c : html) c = byte[caso() % byte.size()];
    // Runs of one byte make tokens longer than 8 bytes too.
    for (std::size_t i = 0; i + 12 < html.size(); i += 40) html.replace(i, 12, 12, html[i] == ' ' ? 'q' : html[i]);
    SCOPED_TRACE(html);
    token += static_cast<std::int64_t>(tokens_di(html).size());
  }
  EXPECT_GT(token, 4000);
}

// The tokens by the plain rule, byte by byte: the first runs up to the first
// blank, every later one is cut at every delimiter; in UTF-8 text the
// delimiters are the sixteen ASCII bytes and the sequences of « » ’, all of
// whose bytes go.
std::vector<std::string> token_modello(std::string_view html, Codifica codifica = Codifica::windows_1252) {
  // The length of the delimiter at `i`, 0 for none.
  const auto delimitatore = [&](std::size_t i) -> std::size_t {
    if (codifica == Codifica::windows_1252) return kDelimitatori.find(html[i]) != std::string::npos;
    for (const std::string_view sequenza : {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x99"}) {
      if (html.substr(i, sequenza.size()) == sequenza) return sequenza.size();
    }
    return std::string_view(" .,;:?()!'_-^\"=+").find(html[i]) != std::string_view::npos;
  };
  std::vector<std::string> token;
  std::size_t i = 0;
  while (i < html.size() && html[i] == ' ') ++i;
  if (i == html.size()) return token;
  const std::size_t inizio = i;
  while (i < html.size() && html[i] != ' ') ++i;
  token.emplace_back(html.substr(inizio, i - inizio));
  std::string corrente;
  while (i < html.size()) {
    const std::size_t n = delimitatore(i);
    if (n == 0) {
      corrente += html[i++];
      continue;
    }
    i += n;
    if (!corrente.empty()) token.push_back(std::move(corrente));
    corrente.clear();
  }
  if (!corrente.empty()) token.push_back(std::move(corrente));
  return token;
}

// Texts cut a block at a time: every length around one, two and three
// blocks, with a token or a run of delimiters across each block boundary, a
// first token longer than a block, and a later token longer than two.
TEST(Tokenizer, TokensAcrossBlockBoundariesAreWhole) {
  constexpr std::size_t kB = TaglioABlocchi::kBlocco;
  const std::string byte = " \0\x80\xFF\xAB" "ab.-"s;
  std::mt19937 caso(11);
  for (const std::size_t attorno : {kB, 2 * kB, 3 * kB}) {
    for (std::size_t lunghezza = attorno - 6; lunghezza <= attorno + 6; ++lunghezza) {
      for (const std::size_t primo : {std::size_t{1}, std::size_t{9}, kB + 3}) {
        if (primo >= lunghezza) continue;
        std::string html(lunghezza, 'x');
        for (std::size_t i = primo; i < lunghezza; ++i) html[i] = byte[caso() % byte.size()];
        html[primo] = ' ';
        SCOPED_TRACE("length " + std::to_string(lunghezza) + ", first token " + std::to_string(primo));
        EXPECT_EQ(tokens_di(html), token_modello(html));
        // The same bytes with words of 3 to 40 bytes and few delimiters, so
        // that tokens straddle the boundaries.
        for (std::size_t i = primo + 1; i < lunghezza; ++i) html[i] = caso() % 12 == 0 ? ',' : "pq\0"[caso() % 3];
        EXPECT_EQ(tokens_di(html), token_modello(html));
      }
    }
  }
  const std::string lunga(2 * kB + 77, 'z');
  for (const std::string& html : {"x " + lunga, "x ." + lunga + ".y", lunga + " " + lunga, "x " + lunga + "\x92"}) {
    EXPECT_EQ(tokens_di(html), token_modello(html));
  }
}

// Texts as thick with edges as text can be: one-byte tokens between
// one-byte delimiters, so that every byte of a 64-byte turn is an edge, in
// runs that start at every offset and across block boundaries, in both
// character sets.
TEST(Tokenizer, AnEdgeAtEveryByteIsCut) {
  constexpr std::size_t kB = TaglioABlocchi::kBlocco;
  for (const std::size_t lunghezza : {std::size_t{130}, kB - 1, kB + 1, 2 * kB + 64}) {
    for (std::size_t fitto = 0; fitto < 70; fitto += 23) {
      std::string html(fitto + 1, 'y');
      html[0] = 'x';
      for (std::size_t i = 0; html.size() < lunghezza; ++i) html += i % 2 == 0 ? ' ' : "ab.è"[i % 4];
      SCOPED_TRACE("length " + std::to_string(lunghezza) + ", after " + std::to_string(fitto));
      EXPECT_EQ(tokens_di(html), token_modello(html));
      EXPECT_EQ(tokens_di(html, Codifica::utf8), token_modello(html, Codifica::utf8));
    }
  }
}

TEST(TokenizerUtf8, CutsAtTheUtf8QuotesAndApostropheOnly) {
  struct Caso {
    const char* descrizione;
    std::string html;
    std::vector<std::string> tokens;
  };
  const std::vector<Caso> casi = {
      {"guillemets and the apostrophe", "x \xC2\xAB" "citt\xC3\xA0\xC2\xBB l\xE2\x80\x99" "acqua ",
       {"x", "citt\xC3\xA0", "l", "acqua"}},
      {"the first word keeps them", "\xC2\xAB" "Ciao\xC2\xBB, mondo ", {"\xC2\xAB" "Ciao\xC2\xBB,", "mondo"}},
      {"the Windows-1252 bytes do not cut", "x \xABvia\xBB l\x92uomo ", {"x", "\xABvia\xBB", "l\x92uomo"}},
      {"the ASCII delimiters still do", "x L'acqua-calda. ", {"x", "L", "acqua", "calda"}},
      {"other quotes and invalid UTF-8 are token bytes", "x \xE2\x80\x9Cvia\xE2\x80\x9D \xC2z\xE2\x80 ",
       {"x", "\xE2\x80\x9Cvia\xE2\x80\x9D", "\xC2z\xE2\x80"}},
      {"a word of delimiters only", "x \xC2\xAB\xE2\x80\x99\xC2\xBB y ", {"x", "y"}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(tokens_di(caso.html, Codifica::utf8), caso.tokens) << caso.descrizione;
    EXPECT_EQ(token_modello(caso.html, Codifica::utf8), caso.tokens) << caso.descrizione;
  }
}

// The three sequences at every offset around one and two block boundaries,
// among random bytes of UTF-8 letters and delimiters: a sequence cut by a
// boundary still cuts, and its bytes are in no token.
TEST(TokenizerUtf8, SequencesAcrossBlockBoundariesCut) {
  constexpr std::size_t kB = TaglioABlocchi::kBlocco;
  const std::string byte = "ab\xC3\xA0\xC2\xAB\xBB\xE2\x80\x99 ."s;
  std::mt19937 caso(17);
  for (const std::size_t attorno : {kB, 2 * kB}) {
    for (const std::string_view sequenza : {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x99"}) {
      for (std::size_t dove = attorno - 3; dove <= attorno + 3; ++dove) {
        // "x " is the first token and its blank; the blocks start after "x".
        std::string html = "x " + std::string(attorno + 8, 'q');
        for (std::size_t i = 2; i < html.size(); ++i) {
          if (caso() % 4 == 0) html[i] = byte[caso() % byte.size()];
        }
        html.replace(1 + dove, sequenza.size(), sequenza);
        SCOPED_TRACE("offset " + std::to_string(dove));
        EXPECT_EQ(tokens_di(html, Codifica::utf8), token_modello(html, Codifica::utf8));
      }
    }
  }
}

using Parser = CartellaDiProva;

TEST_F(Parser, ReadsTheScratchFileBackAndCutsIt) {
  for (const std::string& sito : {kEsempioPagina, kEsempio, "Ciao, mondo!\r\nL'acqua  calda.\r\n"s}) {
    scrivi("sito.txt", sito);
    Lista vet;
    Chiavi chiavi;
    std::string html = "vecchio testo";
    const std::int64_t conteggio = parser(vet, chiavi, html);
    EXPECT_EQ(html, kEsempioPagina);
    ASSERT_EQ(conteggio, 5);
    EXPECT_EQ(come_stringhe(vet, 5), (std::vector<std::string>{"Ciao,", "mondo", "L", "acqua", "calda"}));
    ASSERT_EQ(vet.size(), 6u);
    EXPECT_EQ(vet[5].data(), nullptr);
    EXPECT_EQ(vet[1].data(), html.data() + 6);  // views into html, not copies
    EXPECT_EQ(chiavi, chiavi_di(vet, conteggio));
  }
}

TEST_F(Parser, AnEmptyScratchFileGivesAnEmptyList) {
  scrivi("sito.txt", "");
  Lista vet = {"parola", "di", "prima"};
  Chiavi chiavi = {1, 2, 3};
  std::string html;
  EXPECT_EQ(parser(vet, chiavi, html), 0);
  ASSERT_EQ(vet.size(), 1u);
  EXPECT_EQ(vet[0].data(), nullptr);
  EXPECT_TRUE(chiavi.empty());
}

TEST_F(Parser, AMissingScratchFileStopsTheRun) {
  Lista vet;
  Chiavi chiavi;
  std::string html;
  const auto arresto = arresto_di([&] { parser(vet, chiavi, html); });
  ASSERT_TRUE(arresto);
  EXPECT_EQ(arresto->messaggio, "Non trovo il file sito.txt\n");
  EXPECT_EQ(arresto->seguito, Seguito::leggi_carattere);
}


}  // namespace
