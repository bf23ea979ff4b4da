// The colour-code renderer, with and without the host's language: an output written in pieces
// renders as it does whole, and a caller without ANSI gets no escape sequence beyond the text's
// own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fakes.h"
#include "host/screen_data.h"
#include "render/colour_codes.h"
#include "render/host_language.h"

namespace {
using namespace tolvek;

// The values among the text: `value` bytes from the text's middle on, when it has any.
std::vector<ValueSpan> in(std::size_t begin, std::size_t end, std::size_t from, std::size_t to) {
  std::vector<ValueSpan> v;
  if (std::max(begin, from) < std::min(end, to))
    v.push_back({std::max(begin, from) - from, std::min(end, to) - from, true});
  return v;
}

std::string render(const CallerColours& colours, const HostLanguage* language,
                   std::string_view text, std::size_t cut, std::size_t vb, std::size_t ve) {
  ColourRenderer r(colours, language);
  RenderBuffer buf;
  std::string out;
  char* end = r.render(text.substr(0, cut), in(vb, ve, 0, cut), buf);
  out.append(buf.begin(), end);
  end = r.render(text.substr(cut), in(vb, ve, cut, text.size()), buf);
  out.append(buf.begin(), end);
  end = r.finish(buf);
  out.append(buf.begin(), end);
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  // The first ten bytes are the caller's colours, the eleventh the ANSI flag, the language and
  // the cut, the twelfth and thirteenth a value's place.
  CallerColours colours;
  std::copy(data, data + 10, colours.colours.begin());
  colours.ansi = (data[10] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 13, size - 13);
  static HostData host;
  static FakeClock clock;
  static FakeDisks disks;
  const HostLanguage language(ValueContext{host, clock, disks}, ScreenData{}, colours.ansi,
                              [](std::size_t n) { return n / 2; });
  const HostLanguage* with = (data[10] & 2) != 0 ? &language : nullptr;
  const std::size_t vb = data[11] % (text.size() + 1), ve = vb + data[12] % 16;
  const std::string whole = render(colours, with, text, text.size(), vb, ve);
  if (render(colours, with, text, data[10] % (text.size() + 1), vb, ve) != whole) __builtin_trap();
  // (A Ctrl-C before an ESC drops it: fewer, never more.)
  if (!colours.ansi && !with &&
      std::count(whole.begin(), whole.end(), '\x1b') > std::count(text.begin(), text.end(), '\x1b'))
    __builtin_trap();
  return 0;
}
