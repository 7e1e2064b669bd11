#include <gtest/gtest.h>

#include "insieme_parole.hpp"

TEST(InsiemeParole, InsertsOnce) {
  InsiemeParole insieme;
  EXPECT_TRUE(insieme.inserisci("casa"));
  EXPECT_FALSE(insieme.inserisci("casa"));
}
