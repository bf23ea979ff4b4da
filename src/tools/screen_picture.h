// A screen as a picture: the bytes a caller's terminal receives (code page 437 and ANSI escape
// sequences), drawn as an IBM PC draws them, in the VGA font and its 16 colours, as a PNG.
#pragma once

#include <string>
#include <string_view>

#include "base/exit_status.h"

namespace tolvek {

struct PictureOptions {
  int columns = 80;  // a line longer than this goes on in the next row
  bool ice = false;  // the blink bit brightens the background instead
};

// The PNG image of `screen`: 8 pixels a column, 16 a line; when it cannot be drawn, the
// library's reason.
Expected<std::string> screen_png(std::string_view screen, const PictureOptions& options);

}  // namespace tolvek
