/*
 * A state machine turns the colour codes in a stream of text into ANSI sequences, keeping its
 * state between calls so that a code may be split across writes. caller_colours supplies the
 * attributes, render consumes the bytes, and set is the one place that emits a colour change.
 * ColouredOutput passes each piece through the renderer into the wrapped file, and its close must
 * run for an open code and the final reset to be written. ColouredOutputs wraps the files it opens
 * for writing in this way.
 */
#include "expand/colour_codes.h"

namespace tolvek {

namespace {
constexpr char kHeart = 0x03;

// The bytes that end a run of plain text: the start of a code always, a line feed only when the
// line's colour is to be reset before it.
constexpr std::uint8_t kCodeStart = 1, kLineEnd = 2;
// Indexed by the byte as unsigned char, since a plain char above 0x7F may be negative.
constexpr std::array<std::uint8_t, 256> kStops = [] {
  std::array<std::uint8_t, 256> t{};
  t[static_cast<unsigned char>(kHeart)] = kCodeStart;
  t['|'] = kCodeStart;
  t['\n'] = kLineEnd;
  return t;
}();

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

// Attribute 0x1F, bright white on blue, gives ESC[0;37;44;1m; the leading 0 clears bright and
// blink left by an earlier sequence.
std::string sgr(std::uint8_t attribute) {
  // PC colour numbers (blue 1, red 4) in ANSI's order (red 1, blue 4).
  static constexpr char kAnsiOrder[] = "04261537";
  std::string s = "\x1b[0;3";
  s += kAnsiOrder[attribute & 7];
  s += ";4";
  s += kAnsiOrder[(attribute >> 4) & 7];
  if (attribute & 0x08) s += ";1";
  if (attribute & 0x80) s += ";5";
  s += 'm';
  return s;
}

// The first code is written even if it asks for the starting 7, later ones only on a change.
// Without ANSI nothing is written, but current_ is still tracked.
void ColourRenderer::set(std::uint8_t attribute, std::string& out) {
  if (colours_.ansi && (first_code_ || attribute != current_)) {
    out += sgr(attribute);
    wrote_sequence_ = true;
  }
  current_ = attribute;
  first_code_ = false;
}

void ColourRenderer::system_colour(std::uint8_t attribute, std::string& out) {
  // Tested before set, which overwrites both first_code_ and current_.
  if (first_code_ || attribute != current_) line_changed_ = true;
  set(attribute, out);
}

// With current_ 0x1E, 12 gives 0x1C and keeps the blue background, while 20 gives 0x4E and keeps
// the yellow foreground.
void ColourRenderer::pipe_colour(unsigned value, std::string& out) {
  // 0-15 the foreground, bright included; from 16 on the background (16-23), blink with it.
  const unsigned attribute =
      value < 16 ? value | (current_ & 0xF0u) : ((value << 4) & 0xFFu) | (current_ & 0x0Fu);
  set(static_cast<std::uint8_t>(attribute), out);
}

void ColourRenderer::render(std::string_view text, std::string& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // A state that does not advance p leaves the byte to be read again as text: in "|7x" the x ends
  // the code and is then copied, and in "||" the second bar may itself start a code.
  while (p != end) {
    const char c = *p;
    switch (state_) {
      case State::text: {
        // A line coloured by |NN alone does not stop at its line feed, so that colour carries over
        // to the next line.
        const std::uint8_t stops = line_changed_ ? kCodeStart | kLineEnd : kCodeStart;
        const char* q = p;
        while (q != end && (kStops[static_cast<unsigned char>(*q)] & stops) == 0) ++q;
        out.append(p, q);
        if (q == end) return;
        p = q + 1;
        if (*q == kHeart) {
          state_ = State::heart;
        } else if (*q == '|') {
          state_ = State::pipe;
        } else {
          // Back to the caller's colour 0 before the line break.
          line_changed_ = false;
          set(colours_.colours[0], out);
          out += '\n';
        }
        break;
      }
      case State::heart:
        state_ = State::text;
        if (c == '\r' || c == '\n') {
          out += kHeart;  // cut off by the line end: as it stands
          break;
        }
        ++p;
        if (c >= ' ' && c <= '~') {
          const int n = c - '0';
          // A printable character that is no digit gives attribute 7: for A, n is 17.
          system_colour(n >= 0 && n <= 9 ? colours_.colours[static_cast<std::size_t>(n)] : 7, out);
        }
        break;  // any other character is dropped with the code
      case State::pipe:
        if (c == '#') {
          state_ = State::pipe_hash;
          ++p;
        } else if (is_digit(c)) {
          state_ = State::pipe_digit;
          digit_ = static_cast<unsigned>(c - '0');
          ++p;
        } else {
          state_ = State::text;  // no code: the '|' as it stands
          out += '|';
        }
        break;
      case State::pipe_hash:
        state_ = State::text;
        if (is_digit(c)) {
          ++p;
          system_colour(colours_.colours[static_cast<std::size_t>(c - '0')], out);
        } else {
          system_colour(colours_.colours[0], out);
        }
        break;
      case State::pipe_digit:
        state_ = State::text;
        if (is_digit(c)) {
          ++p;
          pipe_colour(digit_ * 10 + static_cast<unsigned>(c - '0'), out);
        } else {
          pipe_colour(digit_, out);
        }
        break;
    }
  }
}

void ColourRenderer::finish(std::string& out) {
  switch (state_) {
    case State::text:
      break;
    case State::heart:
      out += kHeart;
      break;
    case State::pipe:
      out += '|';
      break;
    case State::pipe_hash:
      system_colour(colours_.colours[0], out);
      break;
    case State::pipe_digit:
      pipe_colour(digit_, out);
      break;
  }
  state_ = State::text;
  // Output that wrote no sequence gets no reset.
  if (wrote_sequence_) out += "\x1b[0m";
  wrote_sequence_ = false;
}

bool ColouredOutput::write(const char* data, std::size_t n) {
  rendered_.clear();
  renderer_.render({data, n}, rendered_);
  // A piece holding only the start of a code renders to nothing, which counts as success.
  return rendered_.empty() || to_->write(rendered_.data(), rendered_.size());
}

bool ColouredOutput::close() {
  rendered_.clear();
  renderer_.finish(rendered_);
  if (!rendered_.empty() && !to_->write(rendered_.data(), rendered_.size())) return false;
  return to_->close();
}

std::unique_ptr<WriteFile> ColouredOutputs::open_write(const std::string& name,
                                                       const ReadFile* source) {
  std::unique_ptr<WriteFile> out = fs_.open_write(name, source);
  // Tested before wrapping so that the caller still sees a failed open as null.
  if (!out) return nullptr;
  return std::make_unique<ColouredOutput>(std::move(out), colours_);
}

std::unique_ptr<WriteFile> ColouredOutputs::open_standard_output() {
  return std::make_unique<ColouredOutput>(fs_.open_standard_output(), colours_);
}

}  // namespace tolvek
