// ASCII letter case, as DOS and the host compare names: only 'a' to 'z' and 'A' to 'Z' change;
// bytes 0x80-0xFF and everything else pass unchanged (no locale).
#pragma once

#include <string_view>

namespace tolvek {

constexpr char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

constexpr char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace tolvek
