// The caller's terminal: the bytes a screen sends in, the grid of cells the caller sees out.
//
// By default the rules are those of the terminals callers use (SyncTERM's CTerm, and ANSI.SYS
// before it): the cursor moves to the first column of the next row as soon as a character is
// written to the last column, so a row of exactly the screen's width followed by CR LF leaves a
// blank row; a tab goes to the next multiple of 8, wrapping only from the last column. The VT
// rule, for callers on other terminals, defers that move until the next character comes, and a
// tab there never wraps.
//
// Sequences: CSI A B C D (stopping at the screen's edges), H and f, s and u, J, K, m (0, 1, 5,
// 7, 22, 25, 27, 30-37, 39, 40-47, 49), ?7h and ?7l (wrap on, off); other CSI sequences, OSC
// strings and two-byte escapes take no cell. NUL, BEL, BS, TAB, LF, CR and ESC are acted on;
// every other byte below 0x20 is drawn as its code page 437 glyph; Ctrl-Z ends the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// A cell: a code page 437 character and its PC text attribute (foreground bits 0-2, bright 3,
// background 4-6, blink 7).
struct Cell {
  unsigned char ch = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};
using Row = std::vector<Cell>;

enum class WrapRule { dos, vt };

struct TerminalShape {
  std::size_t columns = 80;
  std::size_t rows = 25;
  WrapRule wrap = WrapRule::dos;
};

class Terminal {
 public:
  explicit Terminal(TerminalShape shape = {});

  // The screen's next bytes; a sequence cut between two calls is finished by the next.
  void feed(std::string_view bytes);

  // What the caller has seen: the rows scrolled off the top, then the screen's rows, each
  // without its trailing blanks of attribute 7, and without the empty rows after the last one
  // anything was drawn on.
  std::vector<Row> grid() const;

  // The row of the grid the cursor stands in: the rows scrolled off, then its screen row.
  std::size_t grid_row() const { return history_.size() + row_; }
  // How often the cursor went on to the next row because the last column was written, whether
  // that was the last thing that happened (so that a line end now leaves a blank row), and how
  // many cursor moves stopped at the screen's edge.
  std::size_t wraps() const { return wraps_; }
  bool just_wrapped() const { return just_wrapped_; }
  std::size_t cut_moves() const { return cut_moves_; }
  // The columns written on, from the first: one past the rightmost cell ever written.
  std::size_t reach() const { return reach_; }

 private:
  void put(unsigned char c);
  void control(unsigned char c);
  void sequence(char final, std::string_view params);
  void line_feed();
  void erase(std::size_t row, std::size_t from, std::size_t to);
  std::uint8_t shown_attribute() const;
  std::vector<int> numbers(std::string_view params) const;

  TerminalShape shape_;
  std::vector<Row> history_;
  std::vector<Row> screen_;
  std::size_t row_ = 0, column_ = 0;
  std::size_t saved_row_ = 0, saved_column_ = 0;
  bool pending_wrap_ = false;  // the VT rule: the last column written, the move not yet made
  bool wrap_ = true;           // ?7h
  std::uint8_t attribute_ = 7;
  bool reverse_ = false;
  bool ended_ = false;
  std::size_t wraps_ = 0, cut_moves_ = 0, reach_ = 0;
  bool just_wrapped_ = false;
  // A sequence under way: 0 none, 1 after ESC, 2 in a CSI, 3 in an OSC, 4 ESC within an OSC,
  // 5 in an escape with intermediates.
  int state_ = 0;
  std::string params_;
};

// The grid of a whole screen's bytes.
std::vector<Row> terminal_grid(std::string_view bytes, TerminalShape shape = {});

// How the grid is written out for another terminal.
struct GridLook {
  bool utf8 = true;  // characters as UTF-8, control bytes as their glyphs; else code page 437
  bool ice = false;  // the blink bit as a bright background (iCE colours), not blinking
};

// The grid's rows, each written out in full and ended by a line feed, each colour change as
// one complete SGR sequence and every row left in the default colours: a terminal at least as
// wide as the grid shows it as it stands, whatever its own rule for the last column.
std::string grid_text(const std::vector<Row>& grid, const GridLook& look);

// The grid as rows of exactly `columns` cells, in code page 437, without line ends: for a
// drawing that lays them out by its own wrap (and shows the blink bit as it is told).
std::string grid_rows(const std::vector<Row>& grid, std::size_t columns);

}  // namespace tolvek
