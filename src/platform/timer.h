// The PC's timer: the formula that turns a reading into seconds since midnight, and a time of
// day turned into what the timer would have shown at that moment.
#pragma once

#include "platform/clock.h"

namespace tolvek {

// Seconds of the interval timer's count; about 1,193,181.445 counts a second.
inline constexpr double kSecondsPerCount = 8.380955e-07;

// Seconds since midnight from a timer reading.
double timer(const TimerReading& r);

// The reading whose time through the timer formula lies within the same whole second as
// `seconds` (seconds since midnight, fraction included), as close to it as the counts allow.
TimerReading reading_at(double seconds);

}  // namespace tolvek
