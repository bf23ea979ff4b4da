#include "expand/clock_macros.h"

#include <cstdio>

namespace tolvek {

std::string times(double t) {
  const int h = static_cast<int>(t / 3600.0);
  t = t - h * 3600.0;
  const int m = static_cast<int>(t / 60.0);
  t = t - m * 60.0;
  const int s = static_cast<int>(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

std::string date(const CalendarDate& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

}  // namespace tolvek
