/*
 * Parses a format text into a ValueFormat and lays values out by it. The parser moves one position
 * forward through the optional parts in their fixed order and accepts the text only if nothing is
 * left over. append_format grows the string by format_size() and put_format then fills exactly
 * that many bytes, so the two must agree on the cut and the width.
 */
#include "expand/value_format.h"

#include <cstring>

namespace tolvek {

namespace {
// The ceiling is tested after each digit, so value never passes 2559 (255 * 10 + 9) and cannot
// overflow, however long the run of digits. No digits at all is a failure, which refuses "5.".
bool parse_number(std::string_view text, std::size_t& pos, std::size_t& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<std::size_t>(text[pos] - '0');
    if (value > kFormatCeiling) return false;
    ++pos;
  }
  return pos > start;
}
}  // namespace

std::optional<ValueFormat> parse_value_format(std::string_view text) {
  ValueFormat format;
  std::size_t pos = 0;
  const auto is_align = [](char c) { return c == '<' || c == '>' || c == '^'; };
  // The second character is tested first so that an alignment sign can itself be the fill: "<<5"
  // fills with '<', while "<5" falls to the branch below.
  if (text.size() >= 2 && is_align(text[1])) {
    format.fill = text[0];
    format.align = text[1];
    pos = 2;
  } else if (!text.empty() && is_align(text[0])) {
    format.align = text[0];
    pos = 1;
  }
  if (pos < text.size() && text[pos] == '0') {
    format.zero = true;
    ++pos;
  }
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' &&
      !parse_number(text, pos, format.width))
    return std::nullopt;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!parse_number(text, pos, format.precision)) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return format;
}

char* put_format(char* to, std::string_view value, const ValueFormat& format, bool number) {
  if (format.precision <= kFormatCeiling && value.size() > format.precision)
    value = value.substr(0, format.precision);
  // Width is a minimum, so a longer value is written whole. Returning here also keeps the
  // subtraction below from wrapping.
  if (value.size() >= format.width) {
    std::memcpy(to, value.data(), value.size());
    return to + value.size();
  }
  const std::size_t pad = format.width - value.size();
  // An explicit alignment switches zero padding off: "<05" pads a number with the fill on its
  // right.
  if (format.zero && format.align == 0 && number) {
    // Zeros go after the sign: -0042.
    const std::size_t sign = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    std::memcpy(to, value.data(), sign);
    std::memset(to + sign, '0', pad);
    std::memcpy(to + sign + pad, value.data() + sign, value.size() - sign);
    return to + format.width;
  }
  // Centring puts the odd column on the right: 3 characters in a width of 6 get 1 before and 2
  // after.
  const std::size_t before = fill_before(format, value.size(), number);
  std::memset(to, format.fill, format.width);
  std::memcpy(to + before, value.data(), value.size());
  return to + format.width;
}

void append_format(std::string& out, std::string_view value, const ValueFormat& format,
                   bool number) {
  const std::size_t base = out.size();
  out.resize(base + format_size(value, format));
  put_format(out.data() + base, value, format, number);
}

std::string apply_format(std::string_view value, const ValueFormat& format, bool number) {
  std::string out;
  append_format(out, value, format, number);
  return out;
}

}  // namespace tolvek
