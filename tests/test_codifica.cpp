// Unit tests of the character sets: the byte order mark and the delimiters
// of UTF-8 text, marked a block at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codifica.hpp"

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

TEST(Bom, OnlyAWholeMarkAtTheStartGoes) {
  struct Caso {
    std::string testo;
    std::string senza;
  };
  const std::vector<Caso> casi = {
      {"", ""},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB\xBFmare.txt\n", "mare.txt\n"},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // one mark, the second is text
      {"\xEF\xBBmare", "\xEF\xBBmare"},
      {"\xEF", "\xEF"},
      {" \xEF\xBB\xBFmare", " \xEF\xBB\xBFmare"},
      {"mare\xEF\xBB\xBF", "mare\xEF\xBB\xBF"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(senza_bom(caso.testo), caso.senza) << caso.testo;
}

// The delimiters by the plain rule: a byte is one when it is an ASCII
// delimiter or lies in one of the three sequences found anywhere in the text.
std::vector<unsigned char> segni_modello(std::string_view testo) {
  std::vector<unsigned char> segni(testo.size());
  for (std::size_t i = 0; i < testo.size(); ++i) {
    segni[i] = std::string_view(" .,;:?()!'_-^\"=+").find(testo[i]) != std::string_view::npos;
  }
  for (const std::string_view sequenza : {"\xC2\xAB"sv, "\xC2\xBB"sv, "\xE2\x80\x99"sv}) {
    for (std::size_t i = testo.find(sequenza); i != std::string_view::npos; i = testo.find(sequenza, i + 1)) {
      for (std::size_t k = 0; k < sequenza.size(); ++k) segni[i + k] = 1;
    }
  }
  return segni;
}

std::vector<unsigned char> segni_di(std::string_view testo, std::size_t da, std::size_t a) {
  std::vector<unsigned char> segni(a - da, 7);
  segna_delimitatori_utf8(testo, da, a, segni.data());
  return segni;
}

TEST(DelimitatoriUtf8, TheSequencesAndTheAsciiDelimitersOnly) {
  struct Caso {
    std::string testo;
    std::string segni;  // '1' for a delimiter byte
  };
  const std::vector<Caso> casi = {
      {"\xC2\xAB" "citt\xC3\xA0\xC2\xBB", "110000" "00" "11"},
      {"l\xE2\x80\x99" "acqua", "0111" "00000"},
      // The Windows-1252 bytes are parts of other characters here.
      {"\xAB\xBB\x92", "000"},
      {"\xE2\x80\x98\xE2\x80\x9C", "000000"},  // ‘ and “ are no delimiters
      {"\xC2\xA0", "00"},                      // nor is the no-break space
      // Invalid UTF-8 stays bytes of tokens; a sequence after it is seen.
      {"\xC2\xC2\xAB", "011"},
      {"\xE2\x80", "00"},
      {"\xE2\xE2\x80\x99", "0111"},
      {"\xC2", "0"},
      {"a.b-c'd", "0101010"},
  };
  for (const Caso& caso : casi) {
    std::vector<unsigned char> attesi;
    for (char c : caso.segni) {
      if (c == '0' || c == '1') attesi.push_back(c == '1');
    }
    ASSERT_EQ(attesi.size(), caso.testo.size()) << caso.segni;
    EXPECT_EQ(segni_di(caso.testo, 0, caso.testo.size()), attesi) << caso.segni;
  }
}

// Random texts over the bytes of the sequences and their neighbours, marked
// in every split into two parts: a sequence across the split is marked on
// both sides, exactly as the whole text is.
TEST(DelimitatoriUtf8, ASequenceAcrossAPartsEdgeIsMarkedOnBothSides) {
  const std::string byte = "\xC2\xAB\xBB\xE2\x80\x99\x92" "a ."s;
  std::mt19937 caso(5);
  for (int giro = 0; giro < 300; ++giro) {
    std::string testo(caso() % 24, 'a');
    for (char& c : testo) c = byte[caso() % byte.size()];
    const std::vector<unsigned char> attesi = segni_modello(testo);
    for (std::size_t taglio = 0; taglio <= testo.size(); ++taglio) {
      std::vector<unsigned char> segni = segni_di(testo, 0, taglio);
      const std::vector<unsigned char> dopo = segni_di(testo, taglio, testo.size());
      segni.insert(segni.end(), dopo.begin(), dopo.end());
      ASSERT_EQ(segni, attesi) << "split at " << taglio << " of a text of " << testo.size() << " bytes";
    }
  }
}

}  // namespace
