// Formatted templates (/F): every macro of a line replaced in one pass from left to right, each
// with an optional format after a colon:
//
//   %KEYWORD%  %KEYWORD:FORMAT%  %DATE:PATTERN%  %TIME:PATTERN|FORMAT%
//
// FORMAT is [[fill]align][0][width][.precision]: align '<' left, '>' right, '^' centre, fill any
// byte (a blank by default), '0' pads a number with zeros after its sign, width and precision
// in columns (one byte is one column; at most kFormatCeiling). Precision is the decimals of a
// number with a fraction (rounded as printf's "%.Nf"), is no part of a whole number's format,
// and cuts a text.
// Numbers align right by default, texts left. PATTERN takes the letters yyyy yy MMMM MMM MM M
// dddd ddd dd d HH H hh h mm ss tt, English names, and text in single quotes as it stands.
// A '%' that begins no macro, an unknown keyword and a malformed FORMAT stay as written; values
// are never searched again.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "expand/macros.h"
#include "io/find_bytes.h"
#include "platform/clock.h"

namespace tolvek {

// The widest width or precision a FORMAT may ask for.
inline constexpr std::size_t kFormatCeiling = 255;

// A FORMAT, parsed.
struct ValueFormat {
  char fill = ' ';
  char align = 0;  // '<', '>', '^', or 0 for the value's own
  bool zero = false;
  std::size_t width = 0;
  std::size_t precision = kFormatCeiling + 1;  // none
};

// False when the text is no FORMAT.
bool parse_value_format(std::string_view text, ValueFormat& format);

// The value laid out as the FORMAT says, appended to `out`; `number` for values that align right
// by default. put_format writes it at `to`, format_size() bytes, and returns their end.
void append_format(std::string& out, std::string_view value, const ValueFormat& format,
                   bool number);
// How much fill goes before a value of `size` characters that a format of a greater width lays
// out, as its alignment (or, without one, the value's own) says.
inline std::size_t fill_before(const ValueFormat& format, std::size_t size, bool number) {
  const std::size_t pad = format.width - size;
  const char align = format.align != 0 ? format.align : number ? '>' : '<';
  return align == '>' ? pad : align == '^' ? pad / 2 : 0;
}
inline std::size_t format_size(std::string_view value, const ValueFormat& format) {
  const bool cut = format.precision <= kFormatCeiling && value.size() > format.precision;
  return std::max(cut ? format.precision : value.size(), format.width);
}
char* put_format(char* to, std::string_view value, const ValueFormat& format, bool number);
std::string apply_format(std::string_view value, const ValueFormat& format, bool number);

// The moment a date/time pattern shows.
struct Moment {
  CalendarDate date;
  int hour = 0, minute = 0, second = 0;
};

// The pattern filled in; false when it holds a letter it does not know or an open quote.
bool format_moment(std::string_view pattern, const Moment& at, std::string& out);

// One place in a line where a formatted macro may stand.
struct FormattedToken {
  std::size_t size = 0;          // of the whole token, both '%' included; 0 when none stands here
  std::string_view keyword;      // between the '%' and the ':' or closing '%'
  std::string_view after_colon;  // after the ':', empty without one
  bool has_colon = false;
};

// Whether a token's text after the ':' suits the macro: a date/time pattern (and a FORMAT after a
// '|') for %DATE% and %TIME%, a FORMAT for the others. A token without a colon always does.
bool well_formed(const Macro& m, std::string_view after_colon, bool has_colon);

// Whether the macro's value is a number (numbers align right by default, and take '0').
bool shows_number(const Macro& m);

// Whether a format may give the macro a precision: not when its value is a whole number.
bool takes_precision(const Macro& m);

// The token that the '%' at text[at] begins, if any: '%', a letter, up to 11 letters, digits,
// '#' or '_', then '%' or ':' and a FORMAT without '%' up to the closing '%'. `in_line`: the
// text is a line as read, a CR or LF after it, and 16 bytes after it may be read.
inline FormattedToken formatted_token(std::string_view text, std::size_t at, bool in_line = false) {
  FormattedToken t;
  if (at + 2 >= text.size() || text[at] != '%') return t;
  const char first = fold(text[at + 1]);
  if (first < 'A' || first > 'Z') return t;
  const char* const s = text.data();
  const std::size_t n = text.size();
  std::size_t end = at + 1;
  if (in_line) {
    end += name_run(s + end);  // 16 is longer than any keyword
  } else {
    for (const std::size_t last = std::min(n, at + kLongestKeyword + 1);
         end < last && keyword_byte(s[end]);)
      ++end;
  }
  // (In a line as read, the run stops at its CR or LF at the latest.)
  if ((!in_line && end >= n) || end - at - 1 > kLongestKeyword || (s[end] != '%' && s[end] != ':'))
    return t;
  t.keyword = {s + at + 1, end - at - 1};
  if (s[end] == ':') {
    // Formats are short: the closing '%' is looked for a little way first.
    std::size_t close = end + 1;
    bool found_near = false;
    if (in_line) {
      const unsigned mask = byte_mask<'%'>(s + close);
      found_near = mask != 0;
      close += found_near ? static_cast<std::size_t>(std::countr_zero(mask)) : 16;
    } else {
      for (const std::size_t near = std::min(n, close + 16); close < near && s[close] != '%';)
        ++close;
      found_near = close < n && s[close] == '%';
    }
    if (!found_near && close < n) {
      const void* found = std::memchr(s + close, '%', n - close);
      close = found ? static_cast<std::size_t>(static_cast<const char*>(found) - s) : n;
    }
    if (close >= n) return FormattedToken{};
    t.has_colon = true;
    t.after_colon = {s + end + 1, close - end - 1};
    end = close;
  }
  t.size = end - at + 1;
  return t;
}

}  // namespace tolvek
