#include "tools/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvek {
namespace {

// The rows' characters, a row a string.
std::vector<std::string> text(const std::vector<Row>& grid) {
  std::vector<std::string> rows;
  for (const Row& r : grid) {
    std::string s;
    for (const Cell& c : r) s += static_cast<char>(c.ch);
    rows.push_back(s);
  }
  return rows;
}

const std::string k80(80, '#');

// What callers' terminals show, and where the VT rule differs.
TEST(Terminal, Rows) {
  struct Case {
    std::string bytes;
    std::vector<std::string> dos, vt;  // vt empty: as dos
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}, {}},
      // A row of exactly 80 characters, then CR LF: the DOS rule leaves a blank row.
      {k80 + "\r\nx", {k80, "", "x"}, {k80, "x"}},
      // Art that relies on the wrap: 160 characters are two rows.
      {k80 + std::string(80, '='), {k80, std::string(80, '=')}, {}},
      // The cursor moves on as soon as the last column is written.
      {"\x1b[79CX\x1b[2CY", {std::string(79, ' ') + "X", "  Y"}, {std::string(79, ' ') + "Y"}},
      // Tabs go to the next multiple of 8, wrapping only from the last column.
      {"a\tb\tc", {"a       b       c"}, {}},
      {std::string(79, '.') + "\tz", {std::string(79, '.'), "z"}, {std::string(79, '.') + "z"}},
      {std::string(75, '.') + "\tz", {std::string(75, '.') + "    z"}, {}},
      // Control bytes CTerm does not act on are drawn as glyphs; NUL and BEL show nothing.
      {std::string("\x18\x19\x1e\x1f\x00\x07!", 7), {"\x18\x19\x1e\x1f!"}, {}},
      // Moves stop at the edges; H takes the row first, from 1.
      {"\x1b[5;10HZ\x1b[99A\x1b[99DA", {"A", "", "", "", "         Z"}, {}},
      {"\x1b[3B\x1b[200Cx", {"", "", "", std::string(79, ' ') + "x"}, {}},
      {"abc\x1b[s\r\n\x1b[udef", {"abcdef"}, {}},
      // Erasing: the line from the cursor, the whole screen (and the cursor home).
      {"abcdef\x1b[3D\x1b[K", {"abc"}, {}},
      {"abcdef\x1b[3D\x1b[1K", {"    ef"}, {}},
      {"one\r\ntwo\x1b[2Jz", {"z"}, {}},
      // Without wrap the last column is written over.
      {"\x1b[?7l" + k80 + "XY\x1b[?7h", {std::string(79, '#') + "Y"}, {}},
      // Sequences and strings that take no cell; Ctrl-Z ends the screen.
      {"a\x1b]0;title\x07"
       "b\x1b]2;t\x1b\\c\x1b(Bd\x1b[>1ce",
       {"abcde"},
       {}},
      {"ab\x1a"
       "cd",
       {"ab"},
       {}},
      // Backspace stops at the first column.
      {"ab\b\b\bc", {"cb"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(terminal_grid(c.bytes)), c.dos) << c.bytes;
    EXPECT_EQ(text(terminal_grid(c.bytes, {80, 25, WrapRule::vt})), c.vt.empty() ? c.dos : c.vt)
        << c.bytes << " (VT)";
  }
}

// Rows scroll into the history as the caller's terminal scrolls them; a position is one on the
// screen at that moment.
TEST(Terminal, ScrollsIntoTheHistory) {
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes += "row " + std::to_string(i) + "\r\n";
  bytes += "\x1b[1;1HX";
  const std::vector<std::string> rows = text(terminal_grid(bytes));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[5], "row 5");
  EXPECT_EQ(rows[6], "Xow 6");  // 30 rows and the cursor's: the screen begins at row 6
  EXPECT_EQ(rows[29], "row 29");
}

TEST(Terminal, Colours) {
  const std::vector<Row> g = terminal_grid(
      "\x1b[1;33mA\x1b[44mB\x1b[0;5;31mC\x1b[7mD\x1b[27;22;25;39;49mE\x1b[42m \x1b[m");
  ASSERT_EQ(g.size(), 1u);
  ASSERT_EQ(g[0].size(), 6u);
  EXPECT_EQ(g[0][0].attribute, 0x0E);
  EXPECT_EQ(g[0][1].attribute, 0x1E);
  EXPECT_EQ(g[0][2].attribute, 0x84);
  EXPECT_EQ(g[0][3].attribute, 0xC0);  // reversed: red behind, black in front, blinking
  EXPECT_EQ(g[0][4].attribute, 0x07);
  EXPECT_EQ(g[0][5], (Cell{' ', 0x27}));  // a blank shows its background only
  // An erase takes the colour in force.
  const std::vector<Row> erased = terminal_grid("\x1b[44m\x1b[2K");
  ASSERT_EQ(erased.size(), 1u);
  EXPECT_EQ(erased[0].size(), 80u);
  EXPECT_EQ(erased[0][79], (Cell{' ', 0x17}));
}

// A sequence cut between two writes is finished by the next.
TEST(Terminal, SequencesAcrossWrites) {
  Terminal t;
  for (const char* part : {"a\x1b", "[1", ";3", "1mb\x1b]0;x",
                           "\x07"
                           "c"})
    t.feed(part);
  const std::vector<Row> g = t.grid();
  ASSERT_EQ(g.size(), 1u);
  ASSERT_EQ(g[0].size(), 3u);
  EXPECT_EQ(g[0][1], (Cell{'b', 0x0C}));
  EXPECT_EQ(g[0][2], (Cell{'c', 0x0C}));
}

}  // namespace
}  // namespace tolvek
