// Unit tests of case folding: every Windows-1252 byte, and the same letters
// as UTF-8 sequences, with invalid UTF-8 left alone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "maiuscole.hpp"

using namespace std::string_literals;

namespace {

// Each Windows-1252 byte, folded alone, becomes its small letter: A-Z, À-Þ
// but × (0xD7), and Š Œ Ž Ÿ; every other byte, ß and µ among them, stays.
TEST(Maiuscole, EveryWindows1252Byte) {
  std::map<int, int> minuscola = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
  for (int b = 'A'; b <= 'Z'; ++b) minuscola[b] = b + 32;
  for (int b = 0xC0; b <= 0xDE; ++b) {
    if (b != 0xD7) minuscola[b] = b + 32;
  }
  for (int b = 0; b < 256; ++b) {
    const auto attesa = minuscola.count(b) != 0 ? minuscola[b] : b;
    const std::string parola(1, static_cast<char>(b));
    EXPECT_EQ(ripiega(parola, Codifica::windows_1252), std::string(1, static_cast<char>(attesa))) << "byte " << b;
  }
  EXPECT_EQ(ripiega("CITT\xC0 Citt\xE0 \xD7\xDF", Codifica::windows_1252), "citt\xE0 citt\xE0 \xD7\xDF");
}

TEST(Maiuscole, TheSameLettersInUtf8) {
  struct Caso {
    std::string parola;
    std::string ripiegata;
  };
  const std::vector<Caso> casi = {
      {"CITT\xC3\x80", "citt\xC3\xA0"},                     // CITTÀ
      {"\xC3\x88 \xC3\x89", "\xC3\xA8 \xC3\xA9"},           // È É
      {"\xC3\x9E\xC3\x97\xC3\x9F", "\xC3\xBE\xC3\x97\xC3\x9F"},  // Þ, × and ß as they are
      {"\xC5\xA0\xC5\x92\xC5\xBD", "\xC5\xA1\xC5\x93\xC5\xBE"},  // Š Œ Ž
      {"\xC5\xB8", "\xC3\xBF"},                             // Ÿ is ÿ, U+00FF
      {"citt\xC3\xA0", "citt\xC3\xA0"},
      // Invalid UTF-8 stays as it is, and the letters around it fold.
      {"A\xC0\xDE" "B", "a\xC0\xDE" "b"},
      {"\xC3", "\xC3"},
      {"\xC3\xC3\x80", "\xC3\xC3\xA0"},
      {"\x80\x80", "\x80\x80"},
      {"X\xC5", "x\xC5"},
      {"\xC4\x80", "\xC4\x80"},  // Ā is no Windows-1252 letter
      {"\0A"s, "\0a"s},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(ripiega(caso.parola, Codifica::utf8), caso.ripiegata) << caso.parola;
    // Folding twice changes nothing more.
    EXPECT_EQ(ripiega(caso.ripiegata, Codifica::utf8), caso.ripiegata) << caso.parola;
  }
}

TEST(Maiuscole, StorageIsReused) {
  std::string ripiegata = "una parola molto lunga di prima";
  ripiega("Mare", Codifica::utf8, ripiegata);
  EXPECT_EQ(ripiegata, "mare");
  ripiega("", Codifica::windows_1252, ripiegata);
  EXPECT_EQ(ripiegata, "");
}

}  // namespace
