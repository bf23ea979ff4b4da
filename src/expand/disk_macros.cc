#include "expand/disk_macros.h"

#include "expand/value_text.h"

namespace tolvek {

std::string freespace(std::uint64_t free_bytes, Unit unit) {
  switch (unit) {
    case Unit::bytes:
      return unsigned_text(free_bytes);
    case Unit::kilobytes:
      return unsigned_text(round_half_even_shift(free_bytes, 10));
    case Unit::megabytes_2dp: {
      // Hundredths of a megabyte: the whole megabytes times 100 plus the rounded hundredths of
      // the rest, which keeps 64-bit counts exact.
      const std::uint64_t whole = free_bytes >> 20;
      const std::uint64_t cents =
          whole * 100 + round_half_even_shift((free_bytes & 0xFFFFF) * 100, 20);
      std::string text = unsigned_text(cents / 100);
      const auto frac = static_cast<unsigned>(cents % 100);
      text += '.';
      text += static_cast<char>('0' + frac / 10);
      text += static_cast<char>('0' + frac % 10);
      return text;
    }
    case Unit::megabytes:
      return unsigned_text(round_half_even_shift(free_bytes, 20));
  }
  return {};  // not reached: the switch names every unit
}

}  // namespace tolvek
