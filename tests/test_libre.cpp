#include <gtest/gtest.h>

#include "libre.hpp"

TEST(SumOfAscii, WorkedValues) {
  EXPECT_EQ(sum_of_ascii("casa"), 37);
}
