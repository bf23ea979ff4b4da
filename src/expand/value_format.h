// A value's FORMAT, as formatted templates (/F) write it after a macro's colon:
//
//   [[fill]align][0][width][.precision]
//
// align '<' left, '>' right, '^' centre, fill any byte (a blank by default), '0' pads a number
// with zeros after its sign, width and precision in columns (one byte is one column; at most
// kFormatCeiling). Precision is the decimals of a number with a fraction (rounded as printf's
// "%.Nf"), is no part of a whole number's format, and cuts a text. Numbers align right by
// default, texts left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// The FORMAT that the text is, if it is one.
std::optional<ValueFormat> parse_value_format(std::string_view text);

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

}  // namespace tolvek
