/*
 * Compares the number conversions with literal texts and values. The cases sit on the edges: exact
 * ties, NaN and infinities, the largest integers and a carry out of the kept bits.
 */
#include "expand/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvek {
namespace {

TEST(Format, FixedRoundsExactValueHalfToEven) {
  struct Case {
    float value;
    const char* three;
  };
  // 0.0625, 0.1875 and 0.3125 are exact in binary, so they are true ties at the third decimal:
  // 62.5 goes to 62, 187.5 to 188 and 312.5 to 312. 1.0005f is no tie, as the nearest float lies
  // just below it.
  const Case cases[] = {
      {0.5f, "0.500"},       {1.0f, "1.000"},    {0.0f, "0.000"},    {12.25f, "12.250"},
      {-0.5f, "-0.500"},     {0.0625f, "0.062"}, {0.1875f, "0.188"}, {0.001f, "0.001"},
      {1234.5f, "1234.500"}, {0.3125f, "0.312"}, {1.0005f, "1.000"}, {99.998f, "99.998"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_text(c.value, 3), c.three) << c.value;
}

TEST(Format, LeftJustifiedAndSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(left_fixed_text(0.333, 5, 3), "0.333");
  EXPECT_EQ(left_fixed_text(99.999, 5, 3), "99.999");
  EXPECT_EQ(left_fixed_text(std::nan(""), 5, 3), "nan  ");
  EXPECT_EQ(left_fixed_text(-std::nan(""), 5, 3), "nan  ");
  EXPECT_EQ(left_fixed_text(inf, 5, 3), "inf  ");
  EXPECT_EQ(left_fixed_text(-inf, 5, 3), "-inf ");
  EXPECT_EQ(fixed_text(-inf, 3), "-inf");
  // 39 digits before the point, then the point and three decimals.
  EXPECT_EQ(fixed_text(3.0e38, 3).size(), 39u + 4u);
}

TEST(Format, Integers) {
  EXPECT_EQ(unsigned_text(0), "0");
  EXPECT_EQ(unsigned_text(4294967295u), "4294967295");
  EXPECT_EQ(unsigned_text(18446744073709551615u), "18446744073709551615");
  EXPECT_EQ(signed_text(-32768), "-32768");
}

TEST(Format, RoundHalfEvenShift) {
  EXPECT_EQ(round_half_even_shift(512, 10), 0u);   // 0.5
  EXPECT_EQ(round_half_even_shift(1536, 10), 2u);  // 1.5
  EXPECT_EQ(round_half_even_shift(2560, 10), 2u);  // 2.5
  EXPECT_EQ(round_half_even_shift(3584, 10), 4u);  // 3.5
  EXPECT_EQ(round_half_even_shift(513, 10), 1u);
  // The whole part is 2^44 - 1 and the rest is above half, so rounding up carries through every
  // bit.
  EXPECT_EQ(round_half_even_shift(~std::uint64_t{0}, 20), std::uint64_t{1} << 44);
}

}  // namespace
}  // namespace tolvek
