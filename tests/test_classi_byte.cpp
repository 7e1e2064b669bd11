// Unit tests of the byte classes: white space and the tokenizer's delimiters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aiuti_unita.hpp"
#include "libre.hpp"
#include "spazio_file.hpp"
#include "spazio_riusato.hpp"

using namespace std::string_literals;

namespace {

using namespace aiuti;


// Compares the predicate with the reference set kBianchi over all 256 byte values, so a byte
// wrongly accepted fails just as one wrongly refused.
TEST(ClassiDiByte, WhiteSpaceIsExactlyTheSixBytes) {
  for (int b = 0; b < 256; ++b) {
    // The search is for one char, so byte 0 is looked up like the others and does not end the set.
    const bool atteso = kBianchi.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(is_white_space(static_cast<unsigned char>(b)), atteso) << "byte " << b;
  }
}

TEST(ClassiDiByte, DelimitersAreExactlyTheNineteenBytes) {
  // Checked first and fatal: the loop below proves nothing about the count if the reference set
  // itself gained or lost an entry.
  ASSERT_EQ(kDelimitatori.size(), 19u);
  for (int b = 0; b < 256; ++b) {
    const bool atteso = kDelimitatori.find(static_cast<char>(b)) != std::string::npos;
    EXPECT_EQ(is_delimiter(static_cast<unsigned char>(b)), atteso) << "byte " << b;
  }
  // The Windows-1252 quotation marks and the no-break space that are not.
  for (int b : {0x91, 0x93, 0x94, 0xA0}) EXPECT_FALSE(is_delimiter(static_cast<unsigned char>(b))) << b;
  // In Windows-1252 these are the right single quote, which doubles as apostrophe, and the two
  // angle quotation marks.
  for (int b : {0x92, 0xAB, 0xBB}) EXPECT_TRUE(is_delimiter(static_cast<unsigned char>(b))) << b;
}

}  // namespace
