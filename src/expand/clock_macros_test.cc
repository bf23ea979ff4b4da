/*
 * Checks the path from a timer reading through timer() to the text of times(), and separately the
 * date text. A few fixed readings test the seconds and the text together, and a sweep over the day
 * tests that no second is skipped or shown in place of another.
 */
#include "expand/clock_macros.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/timer.h"

namespace tolvek {
namespace {

TEST(Clock, TimerFormulaAndText) {
  struct Case {
    std::uint16_t high, low, latched;
    double seconds;
    const char* text;
  };
  // The latched count falls as time passes: 0xFFFF adds nothing to the ticks and 0 adds almost a
  // whole tick, about 0.055 seconds.
  const Case cases[] = {
      {0, 0, 0xFFFF, 0.0, "00:00:00"},
      {0, 0, 0x0000, 0.0549245885925, "00:00:00"},
      {0, 18, 0xFFFF, 0.98865768, "00:00:00"},
      {0, 19, 0xFFFF, 1.04358311, "00:00:01"},
      {1, 8, 0xFFFF, 3600.03216684, "01:00:00"},
      {7, 5679, 0x8000, 25509.09830401, "07:05:09"},
      {24, 175, 0x0000, 86399.89319645, "23:59:59"},
  };
  for (const Case& c : cases) {
    const double t = timer({c.high, c.low, c.latched});
    EXPECT_NEAR(t, c.seconds, 5e-9) << c.high << ":" << c.low;
    EXPECT_EQ(times(t), c.text) << c.high << ":" << c.low;
  }
}

// Every second of the day, at its start and at its very end, shows as itself.
TEST(Clock, EverySecondOfTheDayShowsItself) {
  char want[16];
  for (int s = 0; s < 86400; ++s) {
    std::snprintf(want, sizeof want, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    // The last fraction would show the next second if anything on the way rounded up.
    for (double fraction : {0.0, 0.5, 0.999999999}) {
      ASSERT_EQ(times(timer(reading_at(s + fraction))), want) << s << " + " << fraction;
    }
  }
}

TEST(Clock, DateText) {
  EXPECT_EQ(date({1999, 12, 31}), "12/31/99");
  EXPECT_EQ(date({1980, 1, 1}), "01/01/80");
  EXPECT_EQ(date({1994, 7, 4}), "07/04/94");
  EXPECT_EQ(date({2026, 12, 22}), "12/22/26");
  EXPECT_EQ(date({2000, 2, 29}), "02/29/00");
}

}  // namespace
}  // namespace tolvek
