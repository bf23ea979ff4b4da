// "%TIME%" and "%DATE%": the time of day from the timer tick count and the interval timer's
// count, and the calendar date.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/timer.h"

namespace tolvek {

// Seconds since midnight as hours, minutes and whole seconds.
struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};
TimeOfDay time_of_day(double t);

// HH:MM:SS of seconds since midnight.
std::string times(double t);

// MM/DD/YY, the year taken modulo 100 so that 2026 shows as 26.
std::string date(const CalendarDate& d);

}  // namespace tolvek
