#include "render/colour_codes.h"

#include <algorithm>
#include <cstring>

#include "io/find_bytes.h"

namespace tolvek {

namespace {
constexpr char kHeart = 0x03;

// The user record's terminal flags (sysstatus).
constexpr std::uint32_t kTakesAnsi = 0x1, kTakesColour = 0x2;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

CallerColours caller_colours(const HostData& host) {
  const Record& user = host.thisuser;
  const std::uint32_t sysstatus = user.unsigned_value(field(kUserrec, "sysstatus"));
  const bool colour = host.wwiv5 || (sysstatus & kTakesColour) != 0;
  const Field& set = colour ? field(kUserrec, "colors") : field(kUserrec, "bwcolors");
  CallerColours c;
  for (std::size_t i = 0; i < c.colours.size(); ++i)
    c.colours[i] = static_cast<std::uint8_t>(user.unsigned_value(set, i));
  c.ansi = (sysstatus & kTakesAnsi) != 0;
  return c;
}

namespace {
// The SGR sequence of every attribute, made once.
struct Sequence {
  char text[16] = {};
  std::uint8_t size = 0;
};
constexpr std::array<Sequence, 256> kSequences = [] {
  // PC colour numbers (blue 1, red 4) in ANSI's order (red 1, blue 4).
  constexpr char kAnsiOrder[] = "04261537";
  std::array<Sequence, 256> table{};
  for (std::size_t a = 0; a < table.size(); ++a) {
    Sequence& s = table[a];
    const auto put = [&s](std::string_view text) {
      for (const char c : text) s.text[s.size++] = c;
    };
    put("\x1b[0;3");
    put({&kAnsiOrder[a & 7], 1});
    put(";4");
    put({&kAnsiOrder[(a >> 4) & 7], 1});
    if (a & 0x08) put(";1");
    if (a & 0x80) put(";5");
    put("m");
  }
  return table;
}();
}  // namespace

std::string sgr(std::uint8_t attribute) {
  return {kSequences[attribute].text, kSequences[attribute].size};
}

char* ColourRenderer::set(std::uint8_t attribute, char* out) {
  if (colours_.ansi && (first_code_ || attribute != current_)) {
    const Sequence& s = kSequences[attribute];
    std::memcpy(out, s.text, sizeof s.text);  // a whole block: room() leaves space for it
    out += s.size;
    wrote_sequence_ = true;
  }
  current_ = attribute;
  first_code_ = false;
  return out;
}

char* ColourRenderer::system_colour(std::uint8_t attribute, char* out) {
  if (first_code_ || attribute != current_) line_changed_ = true;
  return set(attribute, out);
}

char* ColourRenderer::pipe_colour(unsigned value, char* out) {
  // 0-15 the foreground, bright included; from 16 on the background (16-23), blink with it.
  const unsigned attribute =
      value < 16 ? value | (current_ & 0xF0u) : ((value << 4) & 0xFFu) | (current_ & 0x0Fu);
  return set(static_cast<std::uint8_t>(attribute), out);
}

std::size_t ColourRenderer::code(const char* q, std::size_t size, bool more, char*& out) {
  // A code is at most three bytes; until they are here, whether it is complete may be unknown.
  if (more && size < 3 && (size < 2 || (q[0] == '|' && (q[1] == '#' || is_digit(q[1]))))) return 0;
  const char c1 = size > 1 ? q[1] : '\0';
  const char c2 = size > 2 ? q[2] : '\0';
  if (q[0] == kHeart) {
    if (size < 2 || c1 == '\r' || c1 == '\n') {
      *out++ = kHeart;  // cut off by the line end: as it stands
      return 1;
    }
    if (c1 >= ' ' && c1 <= '~') {
      const int n = c1 - '0';
      out =
          system_colour(n >= 0 && n <= 9 ? colours_.colours[static_cast<std::size_t>(n)] : 7, out);
    }
    return 2;  // any other character is dropped with the code
  }
  if (size > 1 && c1 == '#') {
    if (is_digit(c2)) {
      out = system_colour(colours_.colours[static_cast<std::size_t>(c2 - '0')], out);
      return 3;
    }
    out = system_colour(colours_.colours[0], out);
    return 2;
  }
  if (size > 1 && is_digit(c1)) {
    const auto first = static_cast<unsigned>(c1 - '0');
    if (is_digit(c2)) {
      out = pipe_colour(first * 10 + static_cast<unsigned>(c2 - '0'), out);
      return 3;
    }
    out = pipe_colour(first, out);
    return 2;
  }
  *out++ = '|';  // no code: the '|' as it stands
  return 1;
}

char* ColourRenderer::render(std::string_view text, char* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (carry_size_ != 0) {
    // A code cut at the end of the bytes before, finished with the first of these.
    char bytes[4];
    std::memcpy(bytes, carry_, carry_size_);
    const std::size_t added = std::min<std::size_t>(2, text.size());
    std::memcpy(bytes + carry_size_, p, added);
    const std::size_t took = code(bytes, carry_size_ + added, true, out);
    if (took == 0) {
      std::memcpy(carry_, bytes, carry_size_ + added);
      carry_size_ += added;
      return out;
    }
    p += took - carry_size_;
    carry_size_ = 0;
  }
  while (p != end) {
    // Plain text runs to the start of a code, or to the line's end when its colour is to be
    // reset there. A short run goes as one 16-byte block.
    const char* const q =
        line_changed_ ? find_any_of<kHeart, '|', '\n'>(p, end) : find_any_of<kHeart, '|'>(p, end);
    if (q - p <= 16 && end - p >= 16) {
      std::memcpy(out, p, 16);
    } else {
      std::memcpy(out, p, static_cast<std::size_t>(q - p));
    }
    out += q - p;
    if (q == end) break;
    if (*q == '\n') {
      // Back to the caller's colour 0 before the line break.
      line_changed_ = false;
      out = set(colours_.colours[0], out);
      *out++ = '\n';
      p = q + 1;
      continue;
    }
    const std::size_t took = code(q, static_cast<std::size_t>(end - q), true, out);
    if (took == 0) {
      carry_size_ = static_cast<std::uint8_t>(end - q);
      std::memcpy(carry_, q, carry_size_);
      break;
    }
    p = q + took;
  }
  return out;
}

char* ColourRenderer::finish(char* out) {
  if (carry_size_ != 0) code(carry_, carry_size_, false, out);
  carry_size_ = 0;
  if (wrote_sequence_) {
    std::memcpy(out, "\x1b[0m", 4);
    out += 4;
  }
  wrote_sequence_ = false;
  return out;
}

void ColourRenderer::render(std::string_view text, std::string& out) {
  const std::size_t size = out.size();
  out.resize(size + room(text.size()));
  out.resize(static_cast<std::size_t>(render(text, out.data() + size) - out.data()));
}

void ColourRenderer::finish(std::string& out) {
  const std::size_t size = out.size();
  out.resize(size + kFinishRoom);
  out.resize(static_cast<std::size_t>(finish(out.data() + size) - out.data()));
}

bool ColourStage::write(std::string_view text, std::span<const ValueSpan>) {
  // In slices, so that the buffer stays small whatever the writer hands over at once.
  for (std::size_t at = 0; at < text.size(); at += kSlice) {
    const char* end = renderer_.render(text.substr(at, kSlice), buffer_.get());
    if (end != buffer_.get() &&
        !to_.write(buffer_.get(), static_cast<std::size_t>(end - buffer_.get())))
      return false;
  }
  return true;
}

bool ColourStage::close() {
  const char* end = renderer_.finish(buffer_.get());
  if (end != buffer_.get() &&
      !to_.write(buffer_.get(), static_cast<std::size_t>(end - buffer_.get())))
    return false;
  return to_.close();
}

}  // namespace tolvek
