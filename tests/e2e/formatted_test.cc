// Formatted templates (/F) through the real program: a box screen whose borders line up for any
// caller, and /F chosen only by exactly "/F" or "-F".
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

const char* const kTwoCallers = R"(
[config]
systemname = The Harbour Light BBS
[user 1]
name = AL
city = Rye
state = NH
zipcode = 03870
sl = 5
[user 2]
name = MAXIMILIAN VON HOHENSTEIN-SIGM
city = Portsmouth-on-the-Piscataqua
state = NH
zipcode = 03801-1234
sl = 255
logons = 65535
uploaded = 65535
uk = 4294967295
[chain]
usernum = 1
)";

// Each line of the expanded box: the same number of columns for both callers.
std::vector<std::size_t> line_widths(const std::string& screen) {
  std::vector<std::size_t> widths;
  for (std::size_t at = 0, end; (end = screen.find("\r\n", at)) != std::string::npos; at = end + 2)
    widths.push_back(end - at);
  return widths;
}

TEST(Formatted, BoxScreenLinesUpForEveryCaller) {
  TempDir dir;
  Board board = board_of(kTwoCallers);
  std::filesystem::copy_file(std::filesystem::path(TOLVEK_SOURCE_DIR) / "examples/board/STATS.INP",
                             dir / "STATS.INP");
  std::vector<std::string> screens;
  for (const char* user : {"1", "2"}) {
    board.chain_lines[0] = user;
    write_board(dir.path(), board);
    const Result r = run_tolvek(dir.path(), {"/I:STATS.INP", "/O:STATS.OUT", "/f"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    screens.push_back(read_file(dir / "STATS.OUT"));
    const std::vector<std::size_t> widths = line_widths(screens.back());
    ASSERT_EQ(widths.size(), 10u);
    for (std::size_t w : widths) EXPECT_EQ(w, 46u) << screens.back();
  }
  EXPECT_NE(screens[0].find("\xB3 Caller   Al                                \xB3"),
            std::string::npos);
  EXPECT_NE(screens[1].find("\xB3 Caller   Maximilian Von Hohenstein-sigm    \xB3"),
            std::string::npos)
      << screens[1];
}

// Only exactly /F or -F, in either case, chooses formatted templates; without it every byte is
// as before, formats and all.
TEST(Formatted, OnlyExactlySlashF) {
  TempDir dir;
  write_board(dir.path(), kTwoCallers);
  write_file(dir / "T.INP", "%NAME:>4% %SL% %SL%\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{}, "%NAME:>4% 5 %SL%\r\n"},
      {{"/FOO"}, "%NAME:>4% 5 %SL%\r\n"},
      {{"-F"}, "  AL 5 5\r\n"},
      {{"/f", "/I:T.INP"}, "  AL 5 5\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/I:T.INP", "/O:T.OUT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run_tolvek(dir.path(), args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir / "T.OUT"), c.out) << (c.args.empty() ? "" : c.args[0]);
  }
}

// A precision on a number with a fraction is its decimals; on a whole number the token stays.
TEST(Formatted, PrecisionOnANumber) {
  TempDir dir;
  write_board(dir.path(), kTwoCallers + std::string("[user 1]\ndk = 7\nuk = 20\n"));
  write_file(dir / "T.INP", "%RATIO:08.2% %SL:.2% %CITY:.2%\n");
  const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:T.OUT", "/F"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "T.OUT"), "00002.86 %SL:.2% Ry\r\n");
}

}  // namespace
}  // namespace tolvek::e2e
