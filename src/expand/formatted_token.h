// Formatted templates (/F): every macro of a line replaced in one pass from left to right, each
// with an optional format after a colon:
//
//   %KEYWORD%  %KEYWORD:FORMAT%  %DATE:PATTERN%  %TIME:PATTERN|FORMAT%
//
// FORMAT is a value format (expand/value_format.h), PATTERN a date/time pattern
// (expand/date_pattern.h).
// A '%' that begins no macro, an unknown keyword and a malformed FORMAT stay as written; values
// are never searched again.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "expand/macros.h"
#include "io/find_bytes.h"

namespace tolvek {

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

// The token that the '%' at text[at] begins, if any: '%', a keyword of at most kLongestKeyword
// letters, digits, '#' or '_' that begins with a letter, then '%' or ':' and a FORMAT without '%'
// up to the closing '%'. `in_line`: the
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
