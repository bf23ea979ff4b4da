/*
 * Draws a screen's bytes into a PNG in memory with libansilove, and returns the library's error
 * text when that fails.
 */
#include "tools/screen_picture.h"

#include <ansilove.h>

#include <vector>

namespace tolvek {

Expected<std::string> screen_png(std::string_view screen, const PictureOptions& options) {
  ansilove_ctx ctx{};
  ansilove_options opts{};
  if (ansilove_init(&ctx, &opts) != 0) return Failure{kToolTrouble, ansilove_error(&ctx)};
  opts.font = ANSILOVE_FONT_CP437;
  opts.bits = 8;
  // The library takes a 16-bit width; the preview tool passes at most 1000.
  opts.columns = static_cast<std::int16_t>(options.columns);
  opts.icecolors = options.ice;
  // The library reads the screen in place; it is handed back before the context is cleaned.
  std::vector<std::uint8_t> bytes(screen.begin(), screen.end());
  ctx.buffer = bytes.data();
  ctx.length = bytes.size();
  const bool drawn =
      ansilove_ansi(&ctx, &opts) == 0 && ctx.png.buffer != nullptr && ctx.png.length > 0;
  // The image belongs to the context, so it is copied into a string before ansilove_clean releases
  // it.
  Expected<std::string> png =
      drawn ? Expected<std::string>(std::string(reinterpret_cast<const char*>(ctx.png.buffer),
                                                static_cast<std::size_t>(ctx.png.length)))
            : Failure{kToolTrouble, ansilove_error(&ctx)};
  // The vector owns these bytes, so the context must let go of them first.
  ctx.buffer = nullptr;
  ctx.length = 0;
  ansilove_clean(&ctx);
  return png;
}

}  // namespace tolvek
