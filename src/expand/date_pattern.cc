/*
 * Walks a pattern once from left to right and appends to out as it goes. Quoted text and
 * characters that are not ASCII letters are copied; a run of one repeated letter is a field whose
 * length picks its form. An unknown letter, a run length refused by its field or an unclosed quote
 * returns false at once, and out then keeps what was appended so far.
 */
#include "expand/date_pattern.h"

#include <array>
#include <chrono>

namespace tolvek {

namespace {
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// 0 for Sunday; the Gregorian calendar.
int weekday(const CalendarDate& d) {
  // sys_days turns the date into a day count, from which the weekday follows; c_encoding numbers
  // from Sunday as 0, the order of kDays. 1 January 2000 gives 6, Saturday.
  const std::chrono::year_month_day ymd{std::chrono::year{d.year},
                                        std::chrono::month{static_cast<unsigned>(d.month)},
                                        std::chrono::day{static_cast<unsigned>(d.day)}};
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{ymd}}.c_encoding());
}

void two_digits(int n, std::string& out) {
  out += static_cast<char>('0' + (n / 10) % 10);
  out += static_cast<char>('0' + n % 10);
}

// MMMM or dddd: the name; MMM or ddd: its first three letters; MM or dd: the number in two
// digits; M or d: the number.
void name_or_number(std::size_t run, std::string_view name, int number, std::string& out) {
  if (run == 4) {
    out += name;
  } else if (run == 3) {
    out += name.substr(0, 3);
  } else if (run == 2) {
    two_digits(number, out);
  } else {
    out += std::to_string(number);
  }
}
}  // namespace

bool format_moment(std::string_view pattern, const Moment& at, std::string& out) {
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // The text between the quotes is copied, letters included; an empty pair adds nothing.
      const std::size_t close = pattern.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      out.append(pattern.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      out += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    i += run;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = at.hour % 12 == 0 ? 12 : at.hour % 12;
    // Case tells fields apart: MM is the month and mm the minutes.
    switch (c) {
      case 'y':
        if (run == 4) {
          out += std::to_string(at.date.year);
        } else if (run == 2) {
          two_digits(at.date.year % 100, out);
        } else {
          return false;
        }
        break;
      case 'M':
        // Checked first, since the month indexes kMonths.
        if (at.date.month < 1 || at.date.month > 12) return false;
        name_or_number(run, kMonths[static_cast<std::size_t>(at.date.month - 1)], at.date.month,
                       out);
        break;
      case 'd':
        name_or_number(run, kDays[static_cast<std::size_t>(weekday(at.date))], at.date.day, out);
        break;
      case 'H':
      case 'h': {
        const int h = c == 'H' ? at.hour : hour12;
        if (run == 2) {
          two_digits(h, out);
        } else if (run == 1) {
          out += std::to_string(h);
        } else {
          return false;
        }
        break;
      }
      case 'm':
      case 's':
        if (run != 2) return false;
        two_digits(c == 'm' ? at.minute : at.second, out);
        break;
      case 't':
        if (run != 2) return false;
        // Hour 0 is AM and hour 12 is PM.
        out += at.hour < 12 ? "AM" : "PM";
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace tolvek
