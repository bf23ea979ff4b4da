// The clock and calendar as the expansion sees them: what the PC's timer hardware and DOS would
// report. Tests hand in fixed readings; the platform files supply the real ones.
#pragma once

#include <cstdint>

namespace tolvek {

// The BIOS tick count since midnight (two 16-bit words) and the latched 16-bit down-count of the
// interval timer's channel 0.
struct TimerReading {
  std::uint16_t tick_high = 0;
  std::uint16_t tick_low = 0;
  std::uint16_t latched = 0xFFFF;
};

struct CalendarDate {
  int year = 1980;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimerReading read_timer() = 0;
  virtual CalendarDate today() = 0;
};

// The local wall clock, turned into timer readings.
Clock& system_clock();

}  // namespace tolvek
