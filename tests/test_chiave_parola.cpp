// A word's key: a short word's bytes and length, worked out by hand; a long
// word's mark, and its key and hash from its bytes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chiave_parola.hpp"

using namespace std::string_literals;

namespace {

TEST(ChiaveParola, ShortWordsAreTheirBytesAndLongWordsAreMarked) {
  struct Caso {
    std::string parola;
    std::uint64_t chiave;
  };
  const std::vector<Caso> corte = {
      {"", 0x0100000000000000},
      {"a", 0x0200000000000061},
      {"\0"s, 0x0200000000000000},
      {"ab", 0x0300000000006261},
      {"a\0"s, 0x0300000000000061},
      {"casa", 0x0500000061736163},
      {"\x80\xFF\xE8", 0x0400000000E8FF80},
      {"abcdefg", 0x0867666564636261},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 0x08FFFFFFFFFFFFFF},
  };
  for (const Caso& caso : corte) {
    EXPECT_EQ(chiave_parola(caso.parola), caso.chiave) << "length " << caso.parola.size();
    EXPECT_TRUE(parola_corta(caso.chiave));
  }
  EXPECT_EQ(chiave_parola(std::string_view{}), chiave_parola(""));
  for (const std::string& lunga : {"abcdefgh"s, std::string(8, '\0'), std::string(1000, '\xFF'), "abcdefgh\0"s}) {
    const std::uint64_t chiave = chiave_parola(lunga);
    EXPECT_EQ(chiave >> 56, 0xFFu) << lunga.size();
    EXPECT_FALSE(parola_corta(chiave));
    EXPECT_EQ(chiave_parola(std::string(lunga)), chiave);  // the bytes alone count
  }
}

TEST(ChiaveParola, HashDependsOnTheBytesAlone) {
  const std::string uno = "parola lunga oltre otto byte";
  const std::string due = uno;
  EXPECT_EQ(hash_parola(uno), hash_parola(due));
}

}  // namespace
