/*
 * Converts seconds to a timer reading and back; reading_at checks its counts through timer(), so
 * both agree on the second.
 */
#include "platform/timer.h"

#include <cmath>
#include <cstdint>

namespace tolvek {

namespace {
TimerReading from_counts(std::uint64_t counts) {
  const std::uint64_t ticks = counts >> 16;
  // The low word is stored inverted: 65537 counts give latched 0xFFFE.
  return {static_cast<std::uint16_t>(ticks >> 16), static_cast<std::uint16_t>(ticks),
          static_cast<std::uint16_t>((counts & 0xFFFF) ^ 0xFFFF)};
}
}  // namespace

double timer(const TimerReading& r) {
  const unsigned elapsed = (r.latched ^ 0xFFFFu) & 0xFFFFu;
  return ((r.tick_high * 65536.0 + r.tick_low) * 65536.0 + elapsed) * kSecondsPerCount;
}

TimerReading reading_at(double seconds) {
  // NaN also becomes 0 here.
  if (!(seconds > 0)) seconds = 0;
  const double second = std::floor(seconds);
  // 1.0 truncates to 1193181 counts, just under a second, so the first loop adds one.
  auto counts = static_cast<std::uint64_t>(seconds / kSecondsPerCount);
  // The formula rounds; step until its time falls inside the wanted second.
  while (timer(from_counts(counts)) < second) ++counts;
  while (counts > 0 && timer(from_counts(counts)) >= second + 1) --counts;
  return from_counts(counts);
}

}  // namespace tolvek
