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

#include "base/find_bytes.h"
#include "base/slack.h"
#include "expand/macros.h"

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
// up to the closing '%'. Up to kTokenReach bytes from `at` on are read, past the text's end too
// (its slack, where it has one).
inline constexpr std::size_t kTokenReach = 2 + 2 * kByteBlock;  // a name run and a block after it
static_assert(kTokenReach <= kSlack + 3, "a token read in a padded text stays in its slack");

namespace token_detail {
// The token in the n bytes at s, where kTokenReach bytes from `at` on may be read.
inline FormattedToken read(const char* s, std::size_t n, std::size_t at) {
  FormattedToken t;
  if (at + 2 >= n || s[at] != '%') return t;
  const char first = fold(s[at + 1]);
  if (first < 'A' || first > 'Z') return t;
  std::size_t end = at + 1 + name_run(s + at + 1);  // a block is longer than any keyword
  if (end >= n || end - at - 1 > kLongestKeyword || (s[end] != '%' && s[end] != ':')) return t;
  t.keyword = {s + at + 1, end - at - 1};
  if (s[end] == ':') {
    // Formats are short: the closing '%' is looked for in the block after the colon first.
    std::size_t close = end + 1;
    if (const unsigned mask = byte_mask<'%'>(s + close); mask != 0) {
      close += static_cast<std::size_t>(std::countr_zero(mask));
    } else if (close += kByteBlock; close < n) {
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

}  // namespace token_detail

inline FormattedToken formatted_token(PaddedText text, std::size_t at) {
  return token_detail::read(text.data(), text.size(), at);
}

// The same in a text without slack: near its end, the token is read in a padded copy of the rest.
inline FormattedToken formatted_token(std::string_view text, std::size_t at) {
  if (at + kTokenReach <= text.size()) return token_detail::read(text.data(), text.size(), at);
  if (at >= text.size()) return {};
  char tail[kTokenReach + kSlack] = {};
  const std::size_t rest = text.size() - at;
  std::memcpy(tail, text.data() + at, rest);
  FormattedToken t = token_detail::read(tail, rest, 0);
  const auto back = [&](std::string_view v) {
    return std::string_view(text.data() + at + (v.data() - tail), v.size());
  };
  if (t.size != 0) t.keyword = back(t.keyword);
  if (t.has_colon) t.after_colon = back(t.after_colon);
  return t;
}

}  // namespace tolvek
