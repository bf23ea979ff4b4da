// The colour-code renderer: an output written in pieces renders as it does whole, and a caller
// without ANSI gets no escape sequence beyond the text's own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/colour_codes.h"

namespace {
std::string render(const tolvek::CallerColours& colours, std::string_view text, std::size_t cut) {
  tolvek::ColourRenderer r(colours);
  std::string out;
  r.render(text.substr(0, cut), out);
  r.render(text.substr(cut), out);
  r.finish(out);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvek;
  if (size < 11) return 0;
  // The first ten bytes are the caller's colours, the eleventh the ANSI flag and the cut.
  CallerColours colours;
  std::copy(data, data + 10, colours.colours.begin());
  colours.ansi = (data[10] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 11, size - 11);
  const std::string whole = render(colours, text, text.size());
  if (render(colours, text, data[10] % (text.size() + 1)) != whole) __builtin_trap();
  // (A Ctrl-C before an ESC drops it: fewer, never more.)
  if (!colours.ansi &&
      std::count(whole.begin(), whole.end(), '\x1b') > std::count(text.begin(), text.end(), '\x1b'))
    __builtin_trap();
  return 0;
}
