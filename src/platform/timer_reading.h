// Turns a time of day into what the PC's timer would have shown at that moment.
#pragma once

#include "platform/clock.h"

namespace tolvek {

// The reading whose time through the timer formula lies within the same whole second as
// `seconds` (seconds since midnight, fraction included), as close to it as the counts allow.
TimerReading reading_at(double seconds);

}  // namespace tolvek
