// How the macro table says a value is shown: for the formatters, which need no more of it.
#pragma once

#include <cstdint>

namespace tolvek {

// How a field's value is shown.
enum class Show : std::uint8_t {
  plain,  // text as stored, numbers as unsigned decimal over the field's width
  gold,   // float truncated toward zero
  ratio,  // "%-5.3f"
  bias,   // "%.3f"
  flag,   // Y when not zero, N when zero
};

// The unit of a free-space macro.
enum class Unit : std::uint8_t {
  bytes,
  kilobytes,      // "%.f"
  megabytes_2dp,  // "%.2f"
  megabytes,      // "%.f"
};

}  // namespace tolvek
