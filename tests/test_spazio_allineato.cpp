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

#include "libre.hpp"
#include "spazio_allineato.hpp"
#include "spazio_riusato.hpp"

using namespace std::string_literals;

namespace {

TEST(SpazioAllineato, KeepsItsBytesAsItGrows) {
  SpazioAllineato spazio;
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
  // The bytes in use never pass the capacity.
  spazio.imposta_dimensione(spazio.capacity() + 1);
  EXPECT_EQ(spazio.size(), spazio.capacity());
}

TEST(SpazioAllineato, AssignsSwapsAndMoves) {
  SpazioAllineato a;
  a.assegna("pagina uno");
  EXPECT_EQ(a.vista(), "pagina uno");
  a.assegna("");
  EXPECT_EQ(a.vista(), "");
  const std::string lunga(70000, 'x');
  SpazioAllineato b;
  b.assegna(lunga);
  a.assegna("corta");
  swap(a, b);
  EXPECT_EQ(a.vista(), lunga);
  EXPECT_EQ(b.vista(), "corta");
  SpazioAllineato c(std::move(a));
  EXPECT_EQ(c.vista(), lunga);
  EXPECT_EQ(a.capacity(), 0u);
  b = std::move(c);
  EXPECT_EQ(b.vista(), lunga);
  // Given back as any reused buffer is, past its bound.
  libera_se_grande(b, 1024);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.vista(), "");
}

}  // namespace
