// tolvek-preview --png: the screen a caller sees, drawn in the VGA font and colours. The
// pictures are decoded here and looked at cell by cell; none is compared with a stored image
// but the committed picture of the sample's coloured screen, which must be current.
#include <gtest/gtest.h>

#include "e2e/harness.h"

#if defined(TOLVEK_PNG_TESTS)
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "tools/cp437.h"
#include "tools/terminal.h"
#include "tools/whole_file.h"

namespace tolvek::e2e {
namespace {

// The 16 VGA colours, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Picture {
  unsigned width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
  std::uint32_t at(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

std::optional<Picture> decode(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
  Picture p{image.width, image.height, {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    p.pixels.push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  return p;
}

int vga(std::uint32_t rgb) {
  for (std::size_t i = 0; i < kVga.size(); ++i) {
    if (kVga[i] == rgb) return static_cast<int>(i);
  }
  return -1;
}

// The colours of the cell at a column and line: its background (the top left pixel, which the
// VGA font leaves blank for letters) and the other colour in it, -1 for a blank cell.
struct Cell {
  int background, foreground;
  bool operator==(const Cell&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << "{" << c.background << ", " << c.foreground << "}";
}
Cell cell(const Picture& p, unsigned column, unsigned line) {
  const std::uint32_t background = p.at(column * 8, line * 16);
  std::set<std::uint32_t> others;
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 8; ++x) {
      if (const std::uint32_t c = p.at(column * 8 + x, line * 16 + y); c != background)
        others.insert(c);
    }
  }
  EXPECT_LE(others.size(), 1u) << "cell " << column << "," << line;
  return {vga(background), others.empty() ? -1 : vga(*others.begin())};
}

const char* const kBoard = R"(
[user 1]
name = ADA
colors = 7, 11, 14, 13, 31, 10, 12, 9, 5, 3
sysstatus = 3
[chain]
usernum = 1
)";

class PictureTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    write_file(dir / "board.txt", kBoard);
    // Heart codes, pipe codes in the fore- and background, the template's own ANSI, a macro,
    // and a blinking cell.
    write_file(dir / "c.inp",
               "\x03"
               "1A|#2B|12C|17D \x1b[1;35mE\x1b[0m%NAME%\n|24X|07Y\n");
  }
  std::optional<Picture> draw(std::vector<std::string> options) {
    options.insert(options.begin(), {"--board", "board.txt", "--png", "shot.png"});
    options.push_back("c.inp");
    const Result r = run(tool("tolvek-preview"), dir.path(), options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");  // the picture and nothing else
    return decode(read_whole_file(dir / "shot.png").value_or(""));
  }
};

TEST_F(PictureTest, CellsInTheColoursTheCallerSees) {
  const std::optional<Picture> p = draw({});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 640u);
  EXPECT_EQ(p->height, 32u);
  const Cell want[][2] = {
      {{0, 11}, {0, 14}},  // A: colour 1, B: colour 2
      {{0, 12}, {1, 12}},  // C: |12, D: |17 keeps the foreground
      {{1, -1}, {1, 13}},  // the blank on blue, E: the template's own bright magenta
  };
  const unsigned columns[][2] = {{0, 1}, {2, 3}, {4, 5}};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_EQ(cell(*p, columns[i][j], 0), want[i][j]) << "column " << columns[i][j];
  }
  EXPECT_EQ(cell(*p, 6, 0), (Cell{0, 7}));  // "ADA" after the template's ESC[0m
  EXPECT_EQ(cell(*p, 0, 1), (Cell{0, 7}));  // X blinks: no ice, a black background
  EXPECT_EQ(cell(*p, 1, 1), (Cell{0, 7}));
}

TEST_F(PictureTest, IceColoursAndColumns) {
  std::optional<Picture> p = draw({"--ice"});
  ASSERT_TRUE(p);
  EXPECT_EQ(cell(*p, 0, 1), (Cell{8, 7}));  // the blink bit brightens the background
  EXPECT_EQ(cell(*p, 0, 0), (Cell{0, 11}));
  p = draw({"--columns", "4"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 32u);
  EXPECT_EQ(cell(*p, 0, 1), (Cell{1, -1}));  // the fifth character starts the next line
}

TEST_F(PictureTest, Mistakes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"--png", "no/such/dir/shot.png", "c.inp"},
       2,
       "tolvek-preview: no/such/dir/shot.png: cannot be written: No such file or directory"},
      {{"--png", "shot.png", "--raw", "c.inp"}, 2, "tolvek-preview: --raw and --utf8 do not go"},
      {{"--raw", "--ice", "c.inp"}, 2, "tolvek-preview: --columns, --ice and --vt do not go"},
      {{"--png", "shot.png", "--columns", "0", "c.inp"}, 2, "tolvek-preview: --columns takes"},
      {{"--png"}, 2, "tolvek-preview: --png takes a file name"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--board", "board.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run(tool("tolvek-preview"), dir.path(), args);
    EXPECT_EQ(r.exit_code, c.code) << c.err;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

// The screens whose layout hangs on the terminal's rules, and the sample board's.
std::vector<std::string> layout_screens() {
  const std::string source = TOLVEK_SOURCE_DIR;
  std::vector<std::string> screens = {
      std::string(80, '#') + "\r\nx\r\n",  // the blank row after a full row
      "\x1b[79CX\x1b[2CY\r\n",             // the cursor on the next row at once
      "a\tb\tc\r\n" + std::string(79, '.') + "\tz\r\n",
      "\x18\x19\x1e\x1f\x01\x02\x0b\x0c\x0e ok\r\n",  // glyphs, not controls
      "\x1b[1;33m" + std::string(100, 'A') + "\x1b[44m" + std::string(60, 'B') + "\x1b[0m\r\n",
      "\x1b[3;10HZ\x1b[1;1HA\x1b[s\x1b[2;5Hq\x1b[uB\r\n",
  };
  for (const char* name : {"WELCOME.INP", "STATS.INP", "COLOUR.INP"})
    screens.push_back(read_whole_file(source + "/examples/board/" + name).value_or(""));
  return screens;
}

const std::vector<std::string> kAtMoment = {"--board", "board.txt", "--at", "2026-12-22 14:05:09"};

// The rows a terminal was given (line feeds without CR), as one of the VT rule shows them.
std::vector<Row> rows_shown(std::string rows, std::size_t columns) {
  for (std::size_t at = 0; (at = rows.find('\n', at)) != std::string::npos; at += 2)
    rows.insert(at, 1, '\r');
  return terminal_grid(rows, {columns, 1000, WrapRule::vt});
}

// Checks the picture of the screen in `dir`/s.inp against a grid, cell for cell. Cells whose
// glyph fills the top left pixel (blocks, shades), where the decoding cannot tell the
// background, are left out.
void expect_picture_shows(const TempDir& dir, const std::vector<Row>& grid,
                          const std::string& what) {
  std::vector<std::string> args = kAtMoment;
  args.insert(args.end(), {"--png", "s.png", "s.inp"});
  const Result drawn = run(tool("tolvek-preview"), dir.path(), args);
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
  const std::optional<Picture> p = decode(read_whole_file(dir / "s.png").value_or(""));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->width, 640u);
  ASSERT_GE(p->height / 16, grid.size()) << what;
  for (unsigned r = 0; r < grid.size(); ++r) {
    ASSERT_LE(grid[r].size(), 80u) << what;
    for (unsigned c = 0; c < 80; ++c) {
      const tolvek::Cell g = c < grid[r].size() ? grid[r][c] : tolvek::Cell{};
      if (g.ch == 0xB0 || g.ch == 0xB1 || g.ch == 0xB2 || g.ch == 0xDB || g.ch == 0xDD ||
          g.ch == 0xDF)
        continue;
      const int background = (g.attribute >> 4) & 7, foreground = g.attribute & 15;
      const bool blank = g.ch == ' ' || g.ch == 0xFF || foreground == background;
      EXPECT_EQ(cell(*p, c, r), (Cell{background, blank ? -1 : foreground}))
          << "row " << r << " column " << c << " of " << what;
    }
  }
}

// The picture shows the cells the preview prints, as a terminal shows its rows.
TEST(Picture, SameCellsAsThePreview) {
  TempDir dir;
  write_file(dir / "board.txt", kBoard);
  for (const std::string& screen : layout_screens()) {
    write_file(dir / "s.inp", screen);
    std::vector<std::string> args = kAtMoment;
    args.push_back("s.inp");
    const Result text = run(tool("tolvek-preview"), dir.path(), args);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    expect_picture_shows(dir, rows_shown(text.out, 80), screen.substr(0, 40));
  }
}

// Code page 437 of the UTF-8 the preview writes to a terminal.
std::string cp437_of(std::string_view utf8) {
  std::map<std::string, char> bytes;
  for (int c = 255; c >= 0; --c) {
    std::string u;
    append_glyph_utf8(static_cast<unsigned char>(c), u);
    bytes[u] = static_cast<char>(c);  // a blank for 0x20, not NUL
  }
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    const auto found = bytes.find(std::string(utf8.substr(i, n)));
    out += n == 1 ? utf8[i] : found != bytes.end() ? found->second : '?';
    i += n;
  }
  return out;
}

// What a real terminal emulator (tmux, of 80 and of 100 columns) shows of the preview run on it
// is what the picture shows.
TEST(Picture, SameCellsAsARealTerminal) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  TempDir dir;
  write_file(dir / "board.txt", kBoard);
  const std::string socket = "tolvek-" + std::to_string(getpid());
  const auto tmux = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = {"tmux", "-u", "-L", socket, "-f", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    return run("/usr/bin/env", dir.path(), all);
  };
  for (const std::size_t columns : {80u, 100u}) {
    for (const std::string& screen : layout_screens()) {
      write_file(dir / "s.inp", screen);
      std::string command = tool("tolvek-preview");
      for (const std::string& a : kAtMoment) command += " '" + a + "'";
      command += " s.inp; tmux -L " + socket + " wait-for -S shown; sleep 30";
      // The server it starts keeps no descriptor of the test's: its output goes nowhere.
      const std::string start = "exec tmux -u -L " + socket + " -f /dev/null new-session -d -x " +
                                std::to_string(columns) + " -y 200 -s preview \"" + command +
                                "\" </dev/null >/dev/null 2>&1";
      ASSERT_EQ(run("/bin/sh", dir.path(), {"-c", start}).exit_code, 0);
      tmux({"wait-for", "shown"});
      const Result captured = tmux({"capture-pane", "-p", "-e", "-t", "preview", "-S", "0"});
      tmux({"kill-server"});
      ASSERT_EQ(captured.exit_code, 0) << captured.err;
      std::vector<Row> grid = rows_shown(cp437_of(captured.out), columns);
      expect_picture_shows(dir, grid,
                           std::to_string(columns) + " columns: " + screen.substr(0, 40));
    }
  }
}

// A SAUCE record after the Ctrl-Z gives the screen's width and iCE colours, unless an option
// says otherwise; the terminal preview honours it as the picture does.
TEST(Picture, SauceWidthAndIceColours) {
  TempDir dir;
  write_file(dir / "board.txt", kBoard);
  std::string sauce = "SAUCE00" + std::string(121, '\0');
  sauce[94] = 1;   // a character screen
  sauce[95] = 1;   // ANSI
  sauce[96] = 40;  // 40 columns
  sauce[105] = 1;  // iCE colours
  write_file(dir / "s.inp", "\x1b[5;44m" + std::string(50, 'x') + "\x1b[0m\r\n\x1a" + sauce);
  Result r =
      run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "--png", "s.png", "s.inp"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::optional<Picture> p = decode(read_whole_file(dir / "s.png").value_or(""));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 320u);                // 40 columns
  EXPECT_EQ(cell(*p, 0, 1), (Cell{9, 7}));  // the 41st x on the next row, on bright blue
  r = run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "s.inp"});
  EXPECT_EQ(r.out, "\x1b[0;37;104m" + std::string(40, 'x') + "\x1b[0m\n\x1b[0;37;104m" +
                       std::string(10, 'x') + "\x1b[0m\n");
  // Options say otherwise.
  r = run(tool("tolvek-preview"), dir.path(),
          {"--board", "board.txt", "--columns", "80", "--png", "s.png", "s.inp"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  p = decode(read_whole_file(dir / "s.png").value_or(""));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 640u);
}

// docs/COLOUR.png is the sample board's coloured screen; when the screen, the sample board or
// the drawing changes, run `cmake --build build --target screen-picture`.
TEST(Picture, CommittedPictureIsCurrent) {
  TempDir dir;
  const std::string source = TOLVEK_SOURCE_DIR;
  const Result r = run(tool("tolvek-preview"), dir.path(),
                       {"--format", "--at", TOLVEK_PICTURE_MOMENT, "--png", "shot.png",
                        source + "/examples/board/COLOUR.INP"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::optional<Picture> now = decode(read_whole_file(dir / "shot.png").value_or(""));
  const std::optional<Picture> committed =
      decode(read_whole_file(source + "/docs/COLOUR.png").value_or(""));
  ASSERT_TRUE(now && committed);
  EXPECT_EQ(committed->width, now->width);
  EXPECT_EQ(committed->height, now->height);
  EXPECT_TRUE(committed->pixels == now->pixels) << "docs/COLOUR.png is stale";
  // The sample's screen in its colours: the title bright white on blue.
  EXPECT_EQ(cell(*now, 25, 1), (Cell{1, 15}));
}

}  // namespace
}  // namespace tolvek::e2e
#endif
