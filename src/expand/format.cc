/*
 * Writes numbers as text with std::to_chars into stack buffers, so no locale plays a part, and
 * rounds scaled integers without floating point.
 */
#include "expand/format.h"

#include <charconv>
#include <cmath>

namespace tolvek {

std::string unsigned_text(std::uint64_t value) {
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
  // to_chars may write a NaN with its sign as "-nan", so NaN is caught first.
  if (std::isnan(value)) return "nan";
  // Large enough for the longest double in fixed form (309 digits) and its decimals.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, end);
}

std::string left_fixed_text(double value, int width, int decimals) {
  std::string text = fixed_text(value, decimals);
  // resize would cut a longer text, so only a shorter one is touched.
  if (text.size() < static_cast<std::size_t>(width)) text.resize(width, ' ');
  return text;
}

std::uint64_t round_half_even_shift(std::uint64_t numerator, unsigned shift) {
  // shift must be 1 to 63. With shift 1, numerator 5 gives whole 2 and an exact half, and stays 2;
  // numerator 7 gives 3, odd, and becomes 4.
  const std::uint64_t whole = numerator >> shift;
  const std::uint64_t rest = numerator & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (whole & 1))) return whole + 1;
  return whole;
}

}  // namespace tolvek
