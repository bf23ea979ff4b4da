// Number texts of the macro values: plain decimal, and fixed-point rounded from the exact value
// with an exact half going to the even digit, as the C library's "%.Nf" does.
#pragma once

#include <cstdint>
#include <string>

namespace tolvek {

std::string unsigned_text(std::uint64_t value);
std::string signed_text(std::int64_t value);

// "%.<decimals>f"; a NaN is always "nan", never "-nan".
std::string fixed_text(double value, int decimals);

// "%-<width>.<decimals>f": the same text, padded with blanks on the right to width.
std::string left_fixed_text(double value, int width, int decimals);

// The value of numerator / 2^shift rounded to a whole number, an exact half going to the even one.
std::uint64_t round_half_even_shift(std::uint64_t numerator, unsigned shift);

}  // namespace tolvek
