/*
 * Judges the text after a token's colon by running the parsers themselves and dropping what they
 * yield; the source's clock trait picks between a date/time pattern and a plain FORMAT.
 */
#include "expand/formatted_token.h"

#include <optional>
#include <string>

#include "expand/date_pattern.h"
#include "expand/value_format.h"

namespace tolvek {

bool well_formed(const Macro& m, std::string_view after_colon, bool has_colon) {
  if (!has_colon) return true;
  if (after_colon.empty()) return false;
  if (!traits(m.source).clock) {
    const std::optional<ValueFormat> f = parse_value_format(after_colon);
    // A precision above the ceiling means none was given, so ".2" fails only for whole numbers.
    return f && (f->precision > kFormatCeiling || takes_precision(m));
  }
  const std::size_t bar = after_colon.find('|');
  std::string ignored;
  if (!format_moment(after_colon.substr(0, bar), Moment{{2000, 1, 1}}, ignored)) return false;
  return bar == std::string_view::npos || parse_value_format(after_colon.substr(bar + 1));
}

}  // namespace tolvek
