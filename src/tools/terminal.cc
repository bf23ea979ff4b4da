/*
 * Runs a stream of bytes through a small state machine and keeps the screen they draw. feed passes
 * plain bytes to put, control bytes to control and finished CSI sequences to sequence; these share
 * the cursor, the colours and the wrap flags. line_feed moves rows pushed off the top to history_,
 * and grid joins both parts into trimmed rows. State carries over between feed calls, so they must
 * follow the stream's order. grid_text and grid_rows turn cells back into bytes with colour
 * sequences.
 */
#include "tools/terminal.h"

#include <algorithm>

#include "render/colour_codes.h"
#include "tools/cp437.h"

namespace tolvek {

namespace {
constexpr unsigned char kEsc = 0x1B;
// ANSI has red in bit 0 and blue in bit 2, the PC attribute the reverse: ANSI 1 becomes 4, and 3
// becomes 6.
constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // of ANSI colour n
// A parameter's largest value: larger ones change nothing the screen can show.
constexpr int kLargestParameter = 9999;
// The most bytes kept of one sequence's parameters; a longer run is no sequence a screen sends.
constexpr std::size_t kLongestParameters = 64;

// A blank shows only its background: its foreground is kept as 7, so that blanks compare as
// the caller sees them.
Cell shown_cell(Cell c) {
  // grid relies on this to trim: a space of 0x0C becomes 0x07 and equals Cell{}, one of 0x2C
  // becomes 0x27 and stays.
  if (c.ch == ' ') c.attribute = static_cast<std::uint8_t>((c.attribute & 0xF0) | 0x07);
  return c;
}
}  // namespace

Terminal::Terminal(TerminalShape shape) : shape_(shape) {
  // At least one cell: rows - 1 and columns - 1 are unsigned and would wrap round at 0, and
  // line_feed takes screen_.front().
  shape_.columns = std::max<std::size_t>(shape_.columns, 1);
  shape_.rows = std::max<std::size_t>(shape_.rows, 1);
  screen_.assign(shape_.rows, Row(shape_.columns));
}

void Terminal::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    if (ended_) return;
    const auto c = static_cast<unsigned char>(byte);
    switch (state_) {
      case 0:
        if (c < 0x20 || c == kEsc) {
          control(c);
        } else {
          put(c);
        }
        break;
      case 1:  // after ESC
        if (c == '[') {
          params_.clear();
          state_ = 2;
        } else if (c >= 0x20 && c <= 0x2F) {
          state_ = 5;  // an escape with intermediates (ESC ( B): up to its final byte
        } else {
          state_ = c == ']' ? 3 : 0;  // any other escape is two bytes, and shows nothing
        }
        break;
      case 5:
        if (c >= 0x30 && c <= 0x7E) state_ = 0;
        break;
      case 2:  // a CSI sequence: parameters and intermediates up to a final byte
        if (c >= 0x40 && c <= 0x7E) {
          state_ = 0;
          sequence(static_cast<char>(c), params_);
        } else if (params_.size() < kLongestParameters) {
          // Past the limit bytes are dropped but the state stays, so the tail of an overlong
          // sequence is swallowed and not drawn.
          params_ += static_cast<char>(c);
        }
        break;
      case 3:  // an OSC string, ended by BEL or ESC backslash
        if (c == 0x07) state_ = 0;
        if (c == kEsc) state_ = 4;
        break;
      case 4:  // ESC within an OSC string
        state_ = c == '\\' ? 0 : 3;
        break;
    }
  }
}

void Terminal::control(unsigned char c) {
  // NUL, BEL and ESC draw and move nothing, so the flag outlives them. A CR or LF clears it:
  // just_wrapped() has to be asked before the line end is fed.
  if (c != 0x00 && c != 0x07 && c != kEsc) just_wrapped_ = false;
  switch (c) {
    case 0x00:  // NUL and BEL show nothing
    case 0x07:
      return;
    case 0x08:
      pending_wrap_ = false;
      if (column_ > 0) --column_;
      return;
    case 0x09:
      if (pending_wrap_) return;
      if (column_ + 1 < shape_.columns) {
        // On 80 columns, 3 goes to 8 and 8 to 16; 75 would give 80 and is held at 79.
        column_ = std::min((column_ / 8 + 1) * 8, shape_.columns - 1);
      } else if (wrap_ && shape_.wrap == WrapRule::dos) {
        column_ = 0;
        line_feed();
        ++wraps_;
        just_wrapped_ = true;
      }
      return;
    case 0x0A:
      pending_wrap_ = false;
      line_feed();
      return;
    case 0x0D:
      pending_wrap_ = false;
      column_ = 0;
      return;
    case 0x1A:
      ended_ = true;
      return;
    case kEsc:
      state_ = 1;
      return;
    default:
      put(c);  // drawn as its glyph
      return;
  }
}

// Writes one cell, then advances. In the last column the DOS rule goes to the next row at once,
// the VT rule sets pending_wrap_ and leaves the cursor, and with wrap off the next character
// writes over this one. On each path column_ remains a valid index.
void Terminal::put(unsigned char c) {
  just_wrapped_ = false;
  // The move the VT rule put off is made and counted here: 80 characters and a CR LF count no
  // wrap, an 81st character counts one.
  if (pending_wrap_) {
    pending_wrap_ = false;
    column_ = 0;
    line_feed();
    ++wraps_;
  }
  screen_[row_][column_] = {c, shown_attribute()};
  reach_ = std::max(reach_, column_ + 1);
  if (column_ + 1 < shape_.columns) {
    ++column_;
  } else if (wrap_ && shape_.wrap == WrapRule::dos) {
    column_ = 0;
    line_feed();
    ++wraps_;
    just_wrapped_ = true;
  } else if (wrap_) {
    pending_wrap_ = true;
  }
}

// Keeps the column. On the last row the cursor stays and the screen moves up; the new row is blank
// in attribute 7, whatever colour is in force.
void Terminal::line_feed() {
  if (row_ + 1 < shape_.rows) {
    ++row_;
    return;
  }
  history_.push_back(std::move(screen_.front()));
  screen_.erase(screen_.begin());
  screen_.emplace_back(shape_.columns);
}

void Terminal::erase(std::size_t row, std::size_t from, std::size_t to) {
  const Cell blank{' ', shown_attribute()};
  Row& r = screen_[row];
  std::fill(r.begin() + static_cast<std::ptrdiff_t>(std::min(from, r.size())),
            r.begin() + static_cast<std::ptrdiff_t>(std::min(to, r.size())), blank);
}

// Reverse swaps the two three-bit colours and leaves bright and blink in place: 0x84 becomes 0xC0.
// attribute_ is unchanged, so switching reverse off brings the old colours back.
std::uint8_t Terminal::shown_attribute() const {
  if (!reverse_) return attribute_;
  return static_cast<std::uint8_t>((attribute_ & 0x88) | (attribute_ & 0x07) << 4 |
                                   (attribute_ >> 4 & 0x07));
}

// The numbers of a sequence's parameters, -1 for one left out.
std::vector<int> Terminal::numbers(std::string_view params) const {
  // One entry comes out even for an empty string, so callers may read the first unchecked; "1;;33"
  // gives 1, -1, 33.
  std::vector<int> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t semi = params.find(';', at);
    const std::string_view p = params.substr(at, semi == std::string_view::npos ? semi : semi - at);
    int n = -1;
    for (const char d : p) {
      if (d < '0' || d > '9') continue;
      // Capped at each digit, so the sum never passes 99999 and cannot overflow.
      n = std::min(kLargestParameter, (n < 0 ? 0 : n) * 10 + (d - '0'));
    }
    out.push_back(n);
    if (semi == std::string_view::npos) return out;
    at = semi + 1;
  }
}

void Terminal::sequence(char final, std::string_view params) {
  if (!params.empty() &&
      (params[0] == '?' || params[0] == '<' || params[0] == '=' || params[0] == '>')) {
    if ((final == 'h' || final == 'l') && numbers(params.substr(1)) == std::vector<int>{7}) {
      wrap_ = final == 'h';
      if (!wrap_) pending_wrap_ = false;
    }
    return;
  }
  const std::vector<int> n = numbers(params);
  const auto count = static_cast<std::size_t>(n[0] > 0 ? n[0] : 1);  // of a move
  const std::size_t last_row = shape_.rows - 1, last_column = shape_.columns - 1;
  if (final != 'm') just_wrapped_ = false;
  switch (final) {
    case 'A':
      if (count > row_) ++cut_moves_;
      row_ -= std::min(count, row_);
      break;
    case 'B':
      if (row_ + count > last_row) ++cut_moves_;
      row_ = std::min(row_ + count, last_row);
      break;
    case 'C':
      if (column_ + count > last_column) ++cut_moves_;
      column_ = std::min(column_ + count, last_column);
      break;
    case 'D':
      if (count > column_) ++cut_moves_;
      column_ -= std::min(count, column_);
      break;
    case 'H':
    case 'f': {
      // From 1-based to 0-based: 5;10 is row 4, column 9. A missing or zero value means the first,
      // and one past the edge is held there without counting in cut_moves_.
      const auto at = [](int v, std::size_t last) {
        return std::min(static_cast<std::size_t>(v > 0 ? v - 1 : 0), last);
      };
      row_ = at(n[0], last_row);
      column_ = at(n.size() > 1 ? n[1] : -1, last_column);
      break;
    }
    case 's':
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case 'u':
      row_ = saved_row_;
      column_ = saved_column_;
      break;
    case 'J':
      if (n[0] == 2) {  // the whole screen, and the cursor home, as ANSI.SYS does
        for (std::size_t r = 0; r < shape_.rows; ++r) erase(r, 0, shape_.columns);
        row_ = column_ = 0;
      } else if (n[0] == 1) {
        for (std::size_t r = 0; r < row_; ++r) erase(r, 0, shape_.columns);
        erase(row_, 0, column_ + 1);
      } else {
        erase(row_, column_, shape_.columns);
        for (std::size_t r = row_ + 1; r < shape_.rows; ++r) erase(r, 0, shape_.columns);
      }
      break;
    case 'K':
      if (n[0] == 2) {
        erase(row_, 0, shape_.columns);
      } else if (n[0] == 1) {
        erase(row_, 0, column_ + 1);
      } else {
        erase(row_, column_, shape_.columns);
      }
      break;
    case 'm':
      // Applied left to right: from 0x07, 1 gives 0x0F and 33 then 0x0E, since a foreground keeps
      // the bright bit. A bare CSI m holds one -1, taken as 0, and resets.
      for (const int p : n) {
        const int v = p < 0 ? 0 : p;
        if (v == 0) {
          attribute_ = 7;
          reverse_ = false;
        } else if (v == 1) {
          attribute_ |= 0x08;
        } else if (v == 5) {
          attribute_ |= 0x80;
        } else if (v == 7) {
          reverse_ = true;
        } else if (v == 22) {
          attribute_ &= 0xF7;
        } else if (v == 25) {
          attribute_ &= 0x7F;
        } else if (v == 27) {
          reverse_ = false;
        } else if (v >= 30 && v <= 37) {
          attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | kPcColour[v - 30]);
        } else if (v == 39) {
          attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | 0x07);
        } else if (v >= 40 && v <= 47) {
          attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | kPcColour[v - 40] << 4);
        } else if (v == 49) {
          attribute_ &= 0x8F;
        }
      }
      return;  // the cursor stays where it is, a deferred wrap too
    default:
      return;  // a sequence that changes nothing the grid holds
  }
  // The next character lands where the cursor now stands: under the VT rule X in the last column,
  // CSI 2 C, then Y leaves Y over the X.
  pending_wrap_ = false;
}

std::vector<Row> Terminal::grid() const {
  std::vector<Row> rows;
  rows.reserve(history_.size() + screen_.size());
  for (const std::vector<Row>* part : {&history_, &screen_}) {
    for (const Row& r : *part) {
      Row shown;
      shown.reserve(r.size());
      for (const Cell& c : r) shown.push_back(shown_cell(c));
      while (!shown.empty() && shown.back() == Cell{}) shown.pop_back();
      rows.push_back(std::move(shown));
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

namespace {
// The SGR sequence of an attribute; with iCE colours the blink bit brightens the background.
std::string sgr_of(std::uint8_t attribute, bool ice) {
  if (!ice || (attribute & 0x80) == 0) return sgr(attribute);
  // With the blink bit masked out, the background 4b becomes its bright form 10b: 44 turns to 104.
  // replace throws if ";4" is absent, so sgr must keep writing a background.
  std::string s = sgr(attribute & 0x7F);  // "ESC[0;3f;4b[;1]m"
  const std::size_t bg = s.find(";4");
  s.replace(bg, 2, ";10");
  return s;
}

// current is what the receiving terminal has in force, so it changes just when a sequence is
// written. A blank of 0x17 after 0x1E writes none, nor does a following 0x1E letter.
void append_cell(const Cell& c, const GridLook& look, std::uint8_t& current, std::string& out) {
  // A blank shows the background alone: the foreground in force may stay.
  const bool same = c.ch == ' ' ? (c.attribute & 0xF0) == (current & 0xF0) : c.attribute == current;
  if (!same) {
    out += sgr_of(c.attribute, look.ice);
    current = c.attribute;
  }
  if (look.utf8) {
    append_glyph_utf8(c.ch, out);
  } else {
    out += static_cast<char>(c.ch);
  }
}
}  // namespace

std::string grid_text(const std::vector<Row>& grid, const GridLook& look) {
  std::string out;
  for (const Row& row : grid) {
    std::uint8_t current = 7;
    for (const Cell& c : row) append_cell(c, look, current, out);
    // Without this reset the next row's starting value of 7 would be wrong, and a background could
    // run on past the row's end.
    if (current != 7) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::string grid_rows(const std::vector<Row>& grid, std::size_t columns) {
  std::string out;
  std::uint8_t current = 7;
  // The reset makes current true whatever colours were in force before; from there the colour runs
  // on from row to row.
  out += "\x1b[0m";
  const GridLook look{false, false};
  for (const Row& row : grid) {
    for (std::size_t i = 0; i < columns; ++i)
      append_cell(i < row.size() ? row[i] : Cell{}, look, current, out);
  }
  if (current != 7) out += "\x1b[0m";
  return out;
}

std::vector<Row> terminal_grid(std::string_view bytes, TerminalShape shape) {
  Terminal t(shape);
  t.feed(bytes);
  return t.grid();
}

}  // namespace tolvek
