// Value texts: numbers in plain decimal and in fixed point rounded from the exact value with an
// exact half going to the even digit (as the C library's "%.Nf" does), and record fields.
#pragma once

#include <cstdint>
#include <string>

#include "expand/value_kinds.h"
#include "host/records.h"

namespace tolvek {

std::string unsigned_text(std::uint64_t value);
std::string signed_text(std::int64_t value);

// "%.<decimals>f"; a NaN is always "nan", never "-nan".
std::string fixed_text(double value, int decimals);

// "%-<width>.<decimals>f": the same text, padded with blanks on the right to width.
std::string left_fixed_text(double value, int width, int decimals);

// "%GOLD%": the float truncated toward zero to 64 bits, shown as its low 32 bits, signed;
// NaN, infinities and values beyond 64 bits show 0.
std::string gold_text(float gold);

// A field of a record as a macro shows it: texts as stored, numbers as unsigned decimal over
// the field's width, floats and flags as `show` says.
std::string field_text(const Record& record, const Field& field, Show show);

// The value of numerator / 2^shift rounded to a whole number, an exact half going to the even one.
std::uint64_t round_half_even_shift(std::uint64_t numerator, unsigned shift);

}  // namespace tolvek
