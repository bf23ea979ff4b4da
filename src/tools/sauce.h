// SAUCE, the record ANSI artists put after a screen's Ctrl-Z: its width and whether it is drawn
// with iCE colours (the blink bit as a bright background).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tolvek {

struct Sauce {
  std::size_t columns = 0;  // 0 where the record gives none
  bool ice = false;
  std::size_t at = 0;  // where the record ("SAUCE00") begins in the file
};

// The SAUCE record of a whole file: its last 128 bytes, when they begin with "SAUCE00".
std::optional<Sauce> read_sauce(std::string_view file);

}  // namespace tolvek
