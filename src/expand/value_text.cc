/*
 * Turns numbers and record fields into the texts that macros show. field_text picks a conversion
 * by the Show value and hands the field's content to the number functions. Those write through
 * std::to_chars, which ignores the locale, so the decimal point is the same everywhere.
 * round_half_even_shift stands apart and rounds with integers alone.
 */
#include "expand/value_text.h"

#include <charconv>
#include <cmath>

namespace tolvek {

std::string unsigned_text(std::uint64_t value) {
  // 20 digits, or a sign and 19 digits, are the longest results, so the conversion cannot run out
  // of room.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string signed_text(std::int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end);
}

std::string fixed_text(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  // Large enough for the longest double in fixed form (309 digits), a sign, a point and the
  // most decimals a format asks for.
  char buf[600];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, end);
}

std::string left_fixed_text(double value, int width, int decimals) {
  std::string text = fixed_text(value, decimals);
  if (text.size() < static_cast<std::size_t>(width)) text.resize(width, ' ');
  return text;
}

// The shift must be from 1 to 63, since half is built from shift - 1. On a tie only an odd whole
// goes up: 2560 >> 10 is 2 with rest 512 and stays 2, while 3584 gives 3 and becomes 4.
std::uint64_t round_half_even_shift(std::uint64_t numerator, unsigned shift) {
  const std::uint64_t whole = numerator >> shift;
  const std::uint64_t rest = numerator & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (whole & 1))) return whole + 1;
  return whole;
}

std::string gold_text(float gold) {
  // Converting a float outside the 64-bit range is undefined, so this test has to come before the
  // cast.
  if (!std::isfinite(gold) || std::fabs(gold) >= 9.2233720368547758e18f) return "0";
  const auto whole = static_cast<std::int64_t>(gold);
  // Only the low 32 bits survive: 3000000000 shows as -1294967296.
  return signed_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(whole)));
}

std::string field_text(const Record& record, const Field& field, Show show) {
  switch (show) {
    case Show::plain:
      if (field.type == FieldType::text) return std::string(record.text(field));
      return unsigned_text(record.unsigned_value(field));
    case Show::gold:
      return gold_text(record.float_value(field));
    case Show::ratio:
      return left_fixed_text(record.float_value(field), 5, 3);
    case Show::bias:
      return fixed_text(record.float_value(field), 3);
    case Show::flag:
      return record.unsigned_value(field) != 0 ? "Y" : "N";
  }
  return {};  // not reached: the switch names every way of showing
}

}  // namespace tolvek
