// Unit tests of the storage that whole files are read into.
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

TEST(SpazioFile, KeepsItsBytesAsItGrows) {
  SpazioFile spazio;
  EXPECT_EQ(spazio.capacity(), 0u);
  spazio.cresci(100);
  ASSERT_GE(spazio.capacity(), 100u);
  std::string attesi;
  for (std::size_t i = 0; i < spazio.capacity(); ++i) attesi += static_cast<char>('a' + i % 26);
  std::memcpy(spazio.data(), attesi.data(), attesi.size());
  spazio.imposta_dimensione(attesi.size());
  for (int volta = 0; volta < 5; ++volta) {
    const std::size_t prima = spazio.capacity();
    spazio.cresci(1);
    EXPECT_EQ(spazio.capacity(), 2 * prima);  // doubled, not by the minimum
    EXPECT_EQ(spazio.vista(), attesi);
  }
  // Room for a known size is exactly that, and never less than it held.
  const std::size_t raddoppiata = spazio.capacity();
  spazio.riserva(raddoppiata + 3);
  EXPECT_EQ(spazio.capacity(), raddoppiata + 3);
  EXPECT_EQ(spazio.vista(), attesi);
  spazio.riserva(1);
  EXPECT_EQ(spazio.capacity(), raddoppiata + 3);
  // The bytes in use never pass the capacity.
  spazio.imposta_dimensione(spazio.capacity() + 1);
  EXPECT_EQ(spazio.size(), spazio.capacity());
}

TEST(SpazioFile, AssignsSwapsAndMoves) {
  SpazioFile a;
  aiuti::assegna(a, "pagina uno");
  EXPECT_EQ(a.vista(), "pagina uno");
  aiuti::assegna(a, "");
  EXPECT_EQ(a.vista(), "");
  const std::string lunga(70000, 'x');
  SpazioFile b;
  aiuti::assegna(b, lunga);
  aiuti::assegna(a, "corta");
  swap(a, b);
  EXPECT_EQ(a.vista(), lunga);
  EXPECT_EQ(b.vista(), "corta");
  SpazioFile c(std::move(a));
  EXPECT_EQ(c.vista(), lunga);
  EXPECT_EQ(a.capacity(), 0u);
  b = std::move(c);
  EXPECT_EQ(b.vista(), lunga);
  // Given back as any reused buffer is, past its bound.
  cedi_se_oltre(b, 1024);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.vista(), "");
}

}  // namespace
