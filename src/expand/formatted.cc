/*
 * Parses the text after a macro's colon and lays values out by it. parse_value_format fills a
 * ValueFormat; append_format then grows the output by format_size and lets put_format write into
 * that space, so the two must agree on the length in every case. format_moment fills date/time
 * patterns from a Moment. well_formed runs the same parsers as a test, picked by the macro's
 * source, and relies on takes_precision and shows_number to refuse a precision on a whole number.
 * No state is kept between calls.
 */
#include "expand/formatted.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "base/ascii.h"

namespace tolvek {

namespace {
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// 0 for Sunday; the Gregorian calendar.
int weekday(const CalendarDate& d) {
  const std::chrono::year_month_day ymd{std::chrono::year{d.year},
                                        std::chrono::month{static_cast<unsigned>(d.month)},
                                        std::chrono::day{static_cast<unsigned>(d.day)}};
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{ymd}}.c_encoding());
}

// Keeps the last two digits of n, so 7 gives "07". n must not be negative, or the remainders would
// fall below '0'.
void two_digits(int n, std::string& out) {
  out += static_cast<char>('0' + (n / 10) % 10);
  out += static_cast<char>('0' + n % 10);
}

bool parse_number(std::string_view text, std::size_t& pos, std::size_t& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<std::size_t>(text[pos] - '0');
    // Checked after each digit, so value cannot overflow however long the digits run: "256" stops
    // at its last digit. No digits at all also fails, which refuses a '.' with nothing after it.
    if (value > kFormatCeiling) return false;
    ++pos;
  }
  return pos > start;
}
}  // namespace

bool parse_value_format(std::string_view text, ValueFormat& format) {
  format = {};
  std::size_t pos = 0;
  const auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
  // The second byte is tried first, so an alignment sign can itself be the fill: "<>8" fills with
  // '<' and aligns right. In ">8" the second byte is no sign, and the first one is the alignment.
  if (text.size() >= 2 && is_align(text[1])) {
    format.fill = text[0];
    format.align = text[1];
    pos = 2;
  } else if (!text.empty() && is_align(text[0])) {
    format.align = text[0];
    pos = 1;
  }
  // One leading zero is the flag and not part of the width: "05" means zero padding to width 5.
  if (pos < text.size() && text[pos] == '0') {
    format.zero = true;
    ++pos;
  }
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' &&
      !parse_number(text, pos, format.width))
    return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!parse_number(text, pos, format.precision)) return false;
  }
  // Left-over text refuses the whole FORMAT; `format` may then be partly filled. The empty text
  // passes with the defaults.
  return pos == text.size();
}

char* put_format(char* to, std::string_view value, const ValueFormat& format, bool number) {
  // The cut comes before the padding, so the width applies to what is left of the value. `to` must
  // have format_size() bytes of room.
  if (format.precision <= kFormatCeiling && value.size() > format.precision)
    value = value.substr(0, format.precision);
  if (value.size() >= format.width) {
    std::memcpy(to, value.data(), value.size());
    return to + value.size();
  }
  const std::size_t pad = format.width - value.size();
  // An explicit alignment or a text value turns the zero flag off, and the fill byte is used below
  // instead.
  if (format.zero && format.align == 0 && number) {
    // Zeros go after the sign: -0042.
    const std::size_t sign = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    std::memcpy(to, value.data(), sign);
    std::memset(to + sign, '0', pad);
    std::memcpy(to + sign + pad, value.data() + sign, value.size() - sign);
    return to + format.width;
  }
  // For "42" with "*^7" the padding is 5, of which 5 / 2 = 2 go before: "**42***".
  const std::size_t before = fill_before(format, value.size(), number);
  std::memset(to, format.fill, format.width);
  std::memcpy(to + before, value.data(), value.size());
  return to + format.width;
}

void append_format(std::string& out, std::string_view value, const ValueFormat& format,
                   bool number) {
  // `value` must not point into `out`, since resize may move its bytes.
  const std::size_t base = out.size();
  out.resize(base + format_size(value, format));
  put_format(out.data() + base, value, format, number);
}

std::string apply_format(std::string_view value, const ValueFormat& format, bool number) {
  std::string out;
  append_format(out, value, format, number);
  return out;
}

// Appends to `out` as it goes, so after a false return `out` may hold the part done before the bad
// letter.
bool format_moment(std::string_view pattern, const Moment& at, std::string& out) {
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // Quotes have no escape: two in a row are an empty quoted text and add nothing.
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
    // The length of a run of one letter picks the form, so "MMM" is one item and not three months.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    i += run;
    // Hours 0 and 12 both show as 12, and 13 as 1.
    const int hour12 = at.hour % 12 == 0 ? 12 : at.hour % 12;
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
        // Guards the index month - 1 into kMonths.
        if (at.date.month < 1 || at.date.month > 12) return false;
        if (run == 4) {
          out += kMonths[static_cast<std::size_t>(at.date.month - 1)];
        } else if (run == 3) {
          out += kMonths[static_cast<std::size_t>(at.date.month - 1)].substr(0, 3);
        } else if (run == 2) {
          two_digits(at.date.month, out);
        } else {
          out += std::to_string(at.date.month);
        }
        break;
      case 'd':
        if (run == 4) {
          out += kDays[static_cast<std::size_t>(weekday(at.date))];
        } else if (run == 3) {
          out += kDays[static_cast<std::size_t>(weekday(at.date))].substr(0, 3);
        } else if (run == 2) {
          two_digits(at.date.day, out);
        } else {
          out += std::to_string(at.date.day);
        }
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
        out += at.hour < 12 ? "AM" : "PM";
        break;
      default:
        return false;
    }
  }
  return true;
}

bool well_formed(const Macro& m, std::string_view after_colon, bool has_colon) {
  if (!has_colon) return true;
  // "%DATE:%" is refused here, because both parsers would accept an empty text.
  if (after_colon.empty()) return false;
  ValueFormat fs;
  if (m.source != Source::time && m.source != Source::date)
    return parse_value_format(after_colon, fs) &&
           (fs.precision > kFormatCeiling || takes_precision(m));
  const std::size_t bar = after_colon.find('|');
  std::string ignored;
  // Any valid date serves, as only the pattern is on trial and the text is dropped. In "HH:mm|>10"
  // the pattern is "HH:mm" and the FORMAT ">10"; without a bar, substr takes it all.
  if (!format_moment(after_colon.substr(0, bar), Moment{{2000, 1, 1}}, ignored)) return false;
  return bar == std::string_view::npos || parse_value_format(after_colon.substr(bar + 1), fs);
}

bool takes_precision(const Macro& m) {
  // A text is cut by a precision and a fraction rounded to it; a whole number has no use for one.
  return !shows_number(m) || shows_fraction(m);
}

bool shows_number(const Macro& m) {
  // Each source is listed without a default, so a compiler can warn when a new one is not sorted
  // here.
  switch (m.source) {
    case Source::usernum:
    case Source::ratio:
    case Source::age:
    case Source::disk:
      return true;
    case Source::field:
      // A show other than plain settles it alone: a flag is text, the rest numbers. Only a plain
      // one reads m.field, which must then be set.
      if (m.show != Show::plain) return m.show != Show::flag;
      return m.field->type != FieldType::text;
    case Source::time:
    case Source::date:
    case Source::name_number:
    case Source::propname:
    case Source::curspeed:
    case Source::newuserpw:
    case Source::tempdir:
      return false;
  }
  return false;
}

}  // namespace tolvek
