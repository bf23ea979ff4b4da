/*
 * Takes whole hours, then minutes, then seconds off a count of seconds and prints them in two
 * digits; the casts cut fractions off, so 59.99 shows as 00:00:59, not 00:01:00.
 */
#include "expand/clock_macros.h"

#include <cstdio>

namespace tolvek {

TimeOfDay time_of_day(double t) {
  TimeOfDay d;
  d.hour = static_cast<int>(t / 3600.0);
  t = t - d.hour * 3600.0;
  d.minute = static_cast<int>(t / 60.0);
  t = t - d.minute * 60.0;
  d.second = static_cast<int>(t);
  return d;
}

std::string times(double t) {
  const TimeOfDay d = time_of_day(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second);
  return buf;
}

std::string date(const CalendarDate& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

}  // namespace tolvek
