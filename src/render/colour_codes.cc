#include "render/colour_codes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/ascii.h"
#include "base/compiler.h"
#include "base/find_bytes.h"
#include "render/host_language.h"

namespace tolvek {

namespace {
constexpr char kHeart = 0x03;
constexpr char kMacroByte = 0x0F;  // the host's other way to write |@X: 0x0F, any byte, X
constexpr char kEscape = 0x1B;

// The user record's terminal flags (sysstatus).
constexpr std::uint32_t kTakesAnsi = 0x1, kTakesColour = 0x2;

bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}
// Leading digits as a number (none give 0), capped far above any screen.
unsigned leading_number(std::string_view s) {
  unsigned n = 0;
  for (std::size_t i = 0; i < s.size() && is_digit(s[i]); ++i)
    n = std::min(n * 10 + unsigned(s[i] - '0'), 99999u);
  return n;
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
// PC colour numbers (blue 1, red 4) in ANSI's order (red 1, blue 4), and back: the same table.
constexpr char kPcOrder[] = "04261537";

// The SGR sequence of every attribute, made once.
// One 16-byte block each (the longest is 14 bytes): a sequence is written as the whole block.
struct Sequence {
  char text[15] = {};
  std::uint8_t size = 0;
};
static_assert(sizeof(Sequence) == 16);
constexpr std::array<Sequence, 256> kSequences = [] {
  constexpr const char* kAnsiOrder = kPcOrder;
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

char* RenderBuffer::grow(char* at, std::size_t n) {
  const std::ptrdiff_t used = at - data_.get();
  const std::size_t capacity =
      std::max<std::size_t>({static_cast<std::size_t>(capacity_) * 2, used + n, 4096});
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (used > 0) std::memcpy(bigger.get(), data_.get(), static_cast<std::size_t>(used));
  data_ = std::move(bigger);
  capacity_ = static_cast<std::ptrdiff_t>(capacity);
  return data_.get() + used;
}

// Where the values stand among the bytes being rendered: asked about places in order.
class ColourRenderer::Values {
 public:
  Values(std::span<const ValueSpan> spans, const char* base)
      : at_(spans.data()), end_(spans.data() + spans.size()), base_(base) {}
  // The whole of [begin, end) a value.
  static Values whole(const char* begin, const char* end, ValueSpan& span) {
    span = {0, static_cast<std::size_t>(end - begin), false};
    return Values({&span, 1}, begin);
  }
  // Whether the byte at q is a value's.
  bool holds(const char* q) {
    while (at_ != end_ && base_ + at_->end <= q) ++at_;
    return at_ != end_ && base_ + at_->begin <= q;
  }
  // Where the first value at or after q begins, or `limit` when none does before it.
  const char* next(const char* q, const char* limit) {
    if (holds(q)) return q;
    return at_ != end_ ? std::min(base_ + at_->begin, limit) : limit;
  }

 private:
  const ValueSpan* at_;
  const ValueSpan* end_;
  const char* base_;
};

char* ColourRenderer::set(Pen& pen, std::uint8_t attribute, char* out) const {
  if (colours_.ansi && !pen.shows(attribute)) {
    const Sequence& s = kSequences[attribute];
    std::memcpy(out, &s, sizeof s);  // a whole block: every caller makes room for it
    out += s.size;
    pen.set_wrote_sequence(true);
  }
  pen.take(attribute);
  return out;
}

char* ColourRenderer::system_colour(Pen& pen, std::uint8_t attribute, char* out) {
  if (!pen.shows(attribute)) pen.set_line_changed(true);
  return set(pen, attribute, out);
}

char* ColourRenderer::pipe_colour(Pen& pen, unsigned value, char* out) {
  // 0-15 the foreground, bright included; from 16 on the background (16-23), blink with it.
  const unsigned attribute = value < 16 ? value | (pen.attribute() & 0xF0u)
                                        : ((value << 4) & 0xFFu) | (pen.attribute() & 0x0Fu);
  return set(pen, static_cast<std::uint8_t>(attribute), out);
}

void ColourRenderer::select_graphic_rendition(std::string_view parameters) {
  // As the host's screen model follows them, and as terminals take an empty parameter (0).
  unsigned a = pen_.attribute();
  bool known = pen_.known();
  const auto apply = [&a, &known](unsigned n) {
    if (n == 0) {
      a = 7;
      known = true;  // the terminal's colour is known from here on
    } else if (n == 1) {
      a |= 0x08;
    } else if (n == 5) {
      a |= 0x80;
    } else if (n == 7) {
      const unsigned colours = a & 0x77;
      a = (a & 0x88) | ((colours << 4) & 0x70) | (colours >> 4);
    } else if (n == 22) {
      a &= ~0x08u;
    } else if (n == 25) {
      a &= ~0x80u;
    } else if (n >= 30 && n <= 37) {
      a = (a & 0xF8) | static_cast<unsigned>(kPcOrder[n - 30] - '0');
    } else if (n == 39) {
      a = (a & 0xF8) | 7;
    } else if (n >= 40 && n <= 47) {
      a = (a & 0x8F) | (static_cast<unsigned>(kPcOrder[n - 40] - '0') << 4);
    } else if (n == 49) {
      a &= 0x8F;
    }
  };
  unsigned n = 0;
  for (const char c : parameters) {
    if (c == ';') {
      apply(n);
      n = 0;
    } else if (n < 1000) {
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
  }
  apply(n);
  pen_.follow(a, known);
}

std::size_t ColourRenderer::escape(const char* q, const char* end, bool more, RenderBuffer& buf,
                                   char*& out) {
  // ESC [ parameters final: copied as it stands; an SGR's colour followed.
  constexpr std::size_t kLongest = 32;
  std::size_t n = 1;
  if (end - q < 2) return more ? 0 : (*(out = buf.room(out, 1))++ = kEscape, 1);
  if (q[1] == '[') {
    const char* f = q + 2;
    while (f != end && f - q < static_cast<std::ptrdiff_t>(kLongest) &&
           (is_digit(*f) || *f == ';' || *f == '?'))
      ++f;
    if (f == end && more && end - q <= static_cast<std::ptrdiff_t>(kLongest)) return 0;
    if (f != end && *f >= 0x40 && *f <= 0x7E) {
      n = static_cast<std::size_t>(f - q) + 1;
      const std::string_view parameters(q + 2, static_cast<std::size_t>(f - q - 2));
      if (*f == 'm' && parameters.find('?') == std::string_view::npos)
        select_graphic_rendition(parameters);
    }
  }
  out = buf.room(out, n);
  std::memcpy(out, q, n);
  out += n;
  return n;
}

std::size_t ColourRenderer::cursor(const char* q, const char* end, bool more, RenderBuffer& buf,
                                   char*& out) {
  // |[ digits and ';' then A B C D (moves), x;yH (a place, the column first), J (clear the
  // screen) or K (erase in the line).
  const char* f = q + 2;
  while (f != end && f - q < 16 && (is_digit(*f) || *f == ';')) ++f;
  if (f == end) return more && end - q <= 16 ? 0 : 1;
  const std::string_view args(q + 2, static_cast<std::size_t>(f - q - 2));
  const std::size_t took = static_cast<std::size_t>(f - q) + 1;
  out = buf.room(out, 48);
  const bool ansi = colours_.ansi;
  const auto put = [&out](std::string_view s) {
    std::memcpy(out, s.data(), s.size());
    out += s.size();
  };
  switch (*f) {
    case 'A':
    case 'B':
    case 'C':
    case 'D': {
      const unsigned n = args.empty() ? 1 : leading_number(args);
      if (n == 0 || !ansi) return took;  // a caller without ANSI is not sent the sequence
      put("\x1b[");
      if (n > 1) put(std::to_string(n));
      *out++ = *f;
      return took;
    }
    case 'H': {
      const std::size_t semi = args.find(';');
      if (semi == std::string_view::npos) return 1;
      const unsigned x = leading_number(args.substr(0, semi));
      const unsigned y = std::min<unsigned>(leading_number(args.substr(semi + 1)),
                                            static_cast<unsigned>(language_->screen_lines()));
      if (ansi) put("\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H");
      return took;
    }
    case 'J':
      // The host clears in the caller's colour 0, then homes the cursor.
      out = system_colour(pen_, colours_.colours[0], out);
      if (ansi)
        put("\x1b[2J\x1b[1;1H");
      else
        *out++ = '\x0C';
      return took;
    case 'K': {
      const unsigned n = args.empty() ? 0 : leading_number(args);
      if (ansi && n <= 2) put(n == 0 ? "\x1b[K" : n == 1 ? "\x1b[1K" : "\x1b[2K");
      return took;
    }
    default:
      return 1;  // no cursor code: as written
  }
}

void ColourRenderer::text_of(std::string_view text, bool value, RenderBuffer& buf, char*& out,
                             int depth) {
  ValueSpan span;
  Values values =
      value ? Values::whole(text.data(), text.data() + text.size(), span) : Values({}, text.data());
  render_bytes(text.data(), text.data() + text.size(), values, false, buf, out, depth + 1);
}

std::size_t ColourRenderer::language_code(const char* q, const char* end, Values& values, bool more,
                                          RenderBuffer& buf, char*& out, int depth) {
  // The code lies in the template's text and on its line, within kLongestCode bytes, or it is
  // no code. `open`: the bytes end before that is known, and more may come.
  const char* const reach =
      end - q > static_cast<std::ptrdiff_t>(kLongestCode) ? q + kLongestCode : end;
  const char* const limit = values.next(q + 1, reach);
  const bool open = limit == end && more;
  // The two bytes after the code's first, on its line.
  if (limit - q < 3 || is_line_end(q[1]) || is_line_end(q[2])) return open && limit - q < 3 ? 0 : 1;
  if (*q == kMacroByte || q[1] == '@') {
    // The host writes the value as it stands.
    const std::string_view text = language_->macro(q[2]);
    out = buf.room(out, text.size());
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    return 3;
  }
  if (q[1] == '[') return cursor(q, limit, open, buf, out);
  const char* const close = find_any_of<'}', '\r', '\n'>(q + 2, limit);
  if (close == limit) return open && limit == end ? 0 : 1;
  if (*close != '}') return 1;  // the line ends first
  const Evaluated& e = language_->expression({q + 2, static_cast<std::size_t>(close - q - 2)});
  if (e.kind == Evaluated::Kind::as_written) return 1;
  // A condition's or a choice's text is the template's and is read again (to a limit: it cannot
  // close an expression, which ends at the first '}'); a value's only for colours.
  if (e.kind != Evaluated::Kind::nothing)
    text_of(e.text, e.kind == Evaluated::Kind::value || depth > 4, buf, out, depth);
  return static_cast<std::size_t>(close - q) + 1;
}

TOLVEK_INLINE std::size_t ColourRenderer::colour_code(Pen& pen, const char* q, char*& out) {
  // The two bytes after the first, and what they are worth as digits (below 10 when they are).
  const auto c1 = static_cast<unsigned char>(q[1]);
  const unsigned d1 = c1 - unsigned{'0'}, d2 = static_cast<unsigned char>(q[2]) - unsigned{'0'};
  if (*q == kHeart) {
    if (is_line_end(static_cast<char>(c1))) return 0;
    if (c1 - unsigned{' '} <= unsigned{'~' - ' '})
      out = system_colour(pen, d1 < 10 ? colours_.colours[d1] : 7, out);
    return 2;  // any other character is dropped with the code
  }
  if (*q != '|') return 0;
  if (d1 < 10) {
    if (d2 < 10) {
      out = pipe_colour(pen, d1 * 10 + d2, out);
      return 3;
    }
    out = pipe_colour(pen, d1, out);
    return 2;
  }
  if (c1 != '#') return 0;
  if (d2 < 10) {
    out = system_colour(pen, colours_.colours[d2], out);
    return 3;
  }
  out = system_colour(pen, colours_.colours[0], out);
  return 2;
}

[[gnu::noinline]] std::size_t ColourRenderer::code(const char* q, const char* end, Values& values,
                                                   bool more, RenderBuffer& buf, char*& out,
                                                   int depth) {
  const std::size_t size = static_cast<std::size_t>(end - q);
  out = buf.room(out, 32);
  const char c0 = q[0];
  if (c0 == kEscape) return escape(q, end, more, buf, out);
  if (c0 == kMacroByte) {
    if (language_ == nullptr || values.holds(q)) {
      *out++ = kMacroByte;
      return 1;
    }
    const std::size_t took = language_code(q, end, values, more, buf, out, depth);
    if (took == 1) *out++ = kMacroByte;
    return took;
  }
  // A code is at most three bytes; until they are here, whether it is complete may be unknown.
  if (size < 3 && more &&
      (size < 2 || (c0 == '|' && (q[1] == '#' || is_digit(q[1]) ||
                                  (language_ && (q[1] == '@' || q[1] == '{' || q[1] == '['))))))
    return 0;
  const char c1 = size > 1 ? q[1] : '\0';
  if (c0 == kHeart && (size < 2 || is_line_end(c1))) {
    *out++ = kHeart;  // cut off by the line end: as it stands
    return 1;
  }
  // The colour codes as the renderer's loop takes them, their missing bytes as none.
  const char bytes[3] = {c0, c1, size > 2 ? q[2] : '\0'};
  if (const std::size_t took = colour_code(pen_, bytes, out); took != 0) return took;
  // What is left begins with '|': the host's language, or the '|' as it stands.
  if (language_ && (c1 == '@' || c1 == '{' || c1 == '[') && !values.holds(q)) {
    const std::size_t took = language_code(q, end, values, more, buf, out, depth);
    if (took != 1) return took;
  }
  out = buf.room(out, 1);
  *out++ = '|';
  return 1;
}

namespace {
// The bytes at which the text may not stand as it is: the codes' first bytes (0x0F is text
// without the host's language, and rare: code() tells), and the line end, where a colour changed
// on the line is reset.
template <class Blocks>
TOLVEK_INLINE std::uint32_t code_mask(const char* p) {
  return Blocks::template mask<kHeart, '|', kEscape, kMacroByte, '\n'>(p);
}
TOLVEK_INLINE const char* next_code(const char* p, const char* end) {
  return find_any_of<kHeart, '|', kEscape, kMacroByte, '\n'>(p, end);
}
}  // namespace

bool ColourRenderer::as_they_stand(std::string_view text) const {
  // A whole slice at once: the wide scan pays. The bytes are the loop's below.
  const char* const p = text.data();
  const char* const end = p + text.size();
  if (!tail_.empty()) return false;
  return (pen_.line_changed() ? find_any_of_wide<kHeart, '|', kEscape, kMacroByte, '\n'>(p, end)
                              : find_any_of_wide<kHeart, '|', kEscape, kMacroByte>(p, end)) == end;
}

const char* ColourRenderer::render_bytes(const char* p, const char* end, Values& values, bool more,
                                         RenderBuffer& buf, char*& out, int depth) {
#if defined(TOLVEK_WIDE_SCAN)
  if (wide_scans()) return render_bytes_wide(p, end, values, more, buf, out, depth);
#endif
  return render_bytes_with<NarrowBlocks>(p, end, values, more, buf, out, depth);
}

#if defined(TOLVEK_WIDE_SCAN)
// Compiled for AVX2, everything it calls inlined but the rare codes.
[[gnu::flatten]] TOLVEK_WIDE_TARGET const char* ColourRenderer::render_bytes_wide(
    const char* p, const char* end, Values& values, bool more, RenderBuffer& buf, char*& out,
    int depth) {
  return render_bytes_with<WideBlocks>(p, end, values, more, buf, out, depth);
}
#endif

template <class Blocks>
TOLVEK_INLINE const char* ColourRenderer::render_bytes_with(const char* p, const char* end,
                                                            Values& values, bool more,
                                                            RenderBuffer& buf, char*& out_at,
                                                            int depth) {
  // A block at a time: copied whole, then the write position moved to its first code. The pen
  // and the place written to stay in registers. The room is made for a block and, after it,
  // the longest colour sequence and a line's end.
  constexpr std::size_t kRoom = Blocks::kSize + 64;
  Pen pen = pen_;
  char* out = buf.room(out_at, kRoom);
  char* room_limit = buf.end() - kRoom;  // a block may be copied while `out` is not past it
  const char* stop = end;
  // The code at q, the text before it written (`whole`: its three bytes are there): false when
  // it is cut by the end of the bytes.
  const auto take_code = [&](const char* q, bool whole) TOLVEK_INLINE_LAMBDA {
    if (*q == '\n') {
      // Back to the caller's colour 0 before the line break, when a code changed it.
      if (pen.line_changed()) {
        pen.set_line_changed(false);
        out = set(pen, colours_.colours[0], out);
      }
      *out++ = '\n';
      p = q + 1;
      return true;
    }
    // The colour codes, by far the most of all, on the spot; the rest (a code cut by the end
    // of the bytes, ESC, the host's language, a '|' of no code) by code().
    if (whole || end - q >= 3) {
      if (const std::size_t took = colour_code(pen, q, out); took != 0) {
        p = q + took;
        return true;
      }
    }
    pen_ = pen;
    char* written = out;  // (a local of its own: `out` stays in a register)
    const std::size_t took = code(q, end, values, more, buf, written, depth);
    out = written;
    pen = pen_;
    room_limit = buf.end() - kRoom;
    if (took == 0) {
      stop = q;
      return false;
    }
    p = q + took;
    return true;
  };
  // The blocks with two bytes after them: a colour code found in one has all its bytes.
  const char* const blocks_end =
      end - p >= static_cast<std::ptrdiff_t>(Blocks::kSize + 2) ? end - (Blocks::kSize + 1) : p;
  while (p < blocks_end) {
    if (out > room_limit) {
      out = buf.room(out, kRoom);
      room_limit = buf.end() - kRoom;
    }
    Blocks::copy(out, p);
    const std::uint32_t mask = code_mask<Blocks>(p);
    if (mask == 0) {
      out += Blocks::kSize;
      p += Blocks::kSize;
      continue;
    }
    const char* const q = p + Blocks::lowest(mask);
    out += q - p;
    if (!take_code(q, true)) break;
  }
  // The last bytes, fewer than a block and two.
  while (stop == end && p != end) {
    const char* const q = next_code(p, end);
    const auto run = static_cast<std::size_t>(q - p);
    out = buf.room(out, run + kRoom);
    std::memcpy(out, p, run);
    out += run;
    if (q == end) break;
    take_code(q, false);
  }
  pen_ = pen;
  out_at = out;
  return stop;
}

void ColourRenderer::keep_tail(std::string_view text, std::span<const ValueSpan> values,
                               std::size_t from) {
  std::string tail(text.substr(from));
  std::vector<ValueSpan> spans;
  for (const ValueSpan& v : values)
    if (v.end > from) spans.push_back({v.begin > from ? v.begin - from : 0, v.end - from, v.typed});
  tail_ = std::move(tail);
  tail_values_ = std::move(spans);
}

char* ColourRenderer::render(std::string_view text, std::span<const ValueSpan> values,
                             RenderBuffer& buf) {
  char* out = buf.room(buf.begin(), 0);
  const char* p = text.data();
  const char* const end = p + text.size();
  if (!tail_.empty()) {
    // A code cut at the end of the bytes before, finished with enough of these to decide it.
    const std::size_t kept = tail_.size();
    const std::size_t added = std::min(text.size(), kLongestCode + 16);
    std::string joined = tail_;
    joined.append(p, added);
    std::vector<ValueSpan> spans = tail_values_;
    for (const ValueSpan& v : values) {
      if (v.begin >= added) break;
      spans.push_back({v.begin + kept, std::min(v.end, added) + kept, v.typed});
    }
    Values joined_values(spans, joined.data());
    const char* stop = render_bytes(joined.data(), joined.data() + joined.size(), joined_values,
                                    true, buf, out, 0);
    const std::size_t taken = static_cast<std::size_t>(stop - joined.data());
    if (taken < kept) {
      // Still cut: these bytes were too few to decide it.
      keep_tail(joined, spans, taken);
      return out;
    }
    p += taken - kept;
    tail_.clear();
    tail_values_.clear();
  }
  Values v(values, text.data());
  const char* stop = render_bytes(p, end, v, true, buf, out, 0);
  if (stop != end) keep_tail(text, values, static_cast<std::size_t>(stop - text.data()));
  return out;
}

char* ColourRenderer::finish(RenderBuffer& buf) {
  char* out = buf.room(buf.begin(), 0);
  if (!tail_.empty()) {
    Values v(tail_values_, tail_.data());
    render_bytes(tail_.data(), tail_.data() + tail_.size(), v, false, buf, out, 0);
    tail_.clear();
    tail_values_.clear();
  }
  out = buf.room(out, 4);
  if (pen_.wrote_sequence()) {
    std::memcpy(out, "\x1b[0m", 4);
    out += 4;
  }
  pen_.set_wrote_sequence(false);
  return out;
}

void ColourRenderer::render(std::string_view text, std::string& out) {
  RenderBuffer buf;
  const char* end = render(text, {}, buf);
  out.append(buf.begin(), static_cast<std::size_t>(end - buf.begin()));
}

void ColourRenderer::finish(std::string& out) {
  RenderBuffer buf;
  const char* end = finish(buf);
  out.append(buf.begin(), static_cast<std::size_t>(end - buf.begin()));
}

bool ColourStage::write(std::string_view text, std::span<const ValueSpan> values) {
  // In slices, so that the buffer stays small whatever the writer hands over at once; each
  // slice is told its own values, walked once.
  const ValueSpan* v = values.data();
  const ValueSpan* const last = v + values.size();
  for (std::size_t at = 0; at < text.size(); at += kSlice) {
    const std::string_view slice = text.substr(at, kSlice);
    const std::size_t slice_end = at + slice.size();
    std::span<const ValueSpan> slice_values = values;
    if (slice.size() != text.size()) {
      slice_values_.clear();
      for (; v != last && v->begin < slice_end; ++v) {
        slice_values_.push_back(
            {std::max(v->begin, at) - at, std::min(v->end, slice_end) - at, v->typed});
        if (v->end > slice_end) break;  // goes on into the next slice
      }
      slice_values = slice_values_;
    }
    if (renderer_.as_they_stand(slice)) {
      if (!to_.write(slice.data(), slice.size())) return false;
      continue;
    }
    const char* end = renderer_.render(slice, slice_values, buffer_);
    if (end != buffer_.begin() &&
        !to_.write(buffer_.begin(), static_cast<std::size_t>(end - buffer_.begin())))
      return false;
  }
  return true;
}

bool ColourStage::close() {
  const char* end = renderer_.finish(buffer_);
  if (end != buffer_.begin() &&
      !to_.write(buffer_.begin(), static_cast<std::size_t>(end - buffer_.begin())))
    return false;
  return to_.close();
}

}  // namespace tolvek
