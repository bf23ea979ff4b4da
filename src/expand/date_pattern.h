// Date/time patterns of %DATE% and %TIME% in formatted templates (/F): the letters yyyy yy MMMM
// MMM MM M dddd ddd dd d HH H hh h mm ss tt, English names, and text in single quotes as it
// stands.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tolvek {

// The moment a date/time pattern shows.
struct Moment {
  CalendarDate date;
  int hour = 0, minute = 0, second = 0;
};

// The pattern filled in; false when it holds a letter it does not know or an open quote.
bool format_moment(std::string_view pattern, const Moment& at, std::string& out);

}  // namespace tolvek
