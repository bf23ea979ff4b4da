// tolvek-preview and tolvek-lint, run as a sysop runs them while designing screens.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "expand/macros.h"
#include "tools/terminal.h"

namespace tolvek::e2e {
namespace {

// Runs tolvek-preview and tolvek-lint on small templates and checks their exit codes, output and
// messages, holding the preview against what the chain itself writes. The fixture lays this board
// down twice, as the description board.txt and as a made directory bbs, for --board and --dir to
// read. The chain's caller is user 1, who has no colours; user 2 has them and is previewed where
// colour codes matter. This is a raw string, so \x80 in the city reaches board.txt as four
// characters and becomes a byte only when the description is read.
const char* const kBoard = R"(
[config]
systemname = Preview Board
gfilesdir = gfiles/
[user 1]
name = JOHN MCDONALD
sl = 60
city = "K\x80ln"
[user 2]
name = SECOND CALLER
sl = 20
colors = 7, 11, 14, 13, 31, 10, 12, 9, 5, 3
sysstatus = 3
[chain]
usernum = 1
curspeed = 9600
)";

class ScreenToolsTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    write_file(dir / "board.txt", kBoard);
    write_board(dir / "bbs", kBoard);
    std::string all;  // every macro but the clock's and the disks'
    for (const Macro& m : kMacros) {
      // Clock and disk values can differ between the chain's run and the preview's, and the two
      // outputs are compared byte for byte.
      if (m.source == Source::time || m.source == Source::date || m.source == Source::disk)
        continue;
      all += "[" + std::string(m.name) + "]";
      // The line feed falls after a closing bracket whenever the length so far divides by three,
      // so lines vary in length and no macro is split.
      if (all.size() % 3 == 0) all += "\n";
    }
    // Two 0xC4 bytes mark the place of the time and date, where their values can be found and
    // replaced. Ctrl-Z, the DOS end of text, has a word behind it so that the comparison covers
    // that too.
    write_file(dir / "all.inp", all + "\x1B[1;31m\xC4\xC4 %TIME% %DATE% \x1A ignored\n");
  }
};

// The preview is the chain's own output for the same board, byte for byte.
TEST_F(ScreenToolsTest, PreviewIsWhatTheChainWrites) {
  std::filesystem::copy_file(dir / "all.inp", dir / "bbs/all.inp");
  const Result chain = run_tolvek(dir / "bbs", {"/I:all.inp", "/O:all.out"});
  ASSERT_EQ(chain.exit_code, 0);
  std::string expected = read_file(dir / "bbs/all.out");
  const Result from_board =
      run(tool("tolvek-preview"), dir.path(),
          {"--board", "board.txt", "--raw", "--at", "2026-12-23 14:05:09", "all.inp"});
  EXPECT_EQ(from_board.exit_code, 0) << from_board.err;
  // The chain ran at its own moment; the fixed clock gives 14:05:09 on 12/23/26.
  const std::size_t at = expected.rfind("\xC4\xC4 ");
  // With npos, at + 3 would wrap round to 2 and the replacement would overwrite the start of the
  // text.
  ASSERT_NE(at, std::string::npos);
  // After the two marks and a blank, 3 bytes, come 8 of time, a blank and 8 of date: 17 in all.
  expected.replace(at + 3, 17, "14:05:09 12/23/26");
  EXPECT_EQ(from_board.out, expected);
  const Result from_dir = run(tool("tolvek-preview"), dir.path(),
                              {"--dir", "bbs", "--raw", "--at", "2026-12-23 14:05:09", "all.inp"});
  EXPECT_EQ(from_dir.exit_code, 0) << from_dir.err;
  EXPECT_EQ(from_dir.out, expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "all.out"));
}

TEST_F(ScreenToolsTest, PreviewCharacterSetUsersAndErrors) {
  write_file(dir / "w.inp", "%PNAME% of %CITY% \xC9\xCD\xBB\n");
  Result r = run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "--utf8", "w.inp"});
  // In code page 437 0x80 is a C with cedilla (C3 87 in UTF-8); the other three bytes are double
  // box lines, three UTF-8 bytes each.
  EXPECT_EQ(r.out, "John McDonald of K\xC3\x87ln \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n");
  r = run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "--user", "2", "w.inp"});
  // User 2 has no city, so the blanks on both sides of %CITY% meet.
  EXPECT_EQ(r.out, "Second Caller of  \xC9\xCD\xBB\n");  // not a terminal: code page 437
  // Without a board, the sample board.
  r = run(tool("tolvek-preview"), dir.path(), {"w.inp"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("John McDonald of ")) << r.out;
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // Exit code 1 is for a board that can be read but lacks the wanted user; unreadable files and
  // bad options give 2. The dates fail by the calendar: 2025 is no leap year, and hours end at 23.
  const Case cases[] = {
      {{"missing.inp"}, 2, "tolvek-preview: missing.inp: No such file or directory"},
      {{"--board", "nope.txt", "w.inp"}, 2, "tolvek-preview: nope.txt: No such file or directory"},
      {{"--board", "board.txt", "--user", "7", "w.inp"},
       1,
       "tolvek-preview: board.txt: no [user 7] section"},
      {{"--dir", "nowhere", "w.inp"}, 2, "tolvek-preview: nowhere: No such file or directory"},
      {{"--dir", "bbs", "--node", "0", "w.inp"},
       2,
       "tolvek-preview: --node takes a node number from 1, not \"0\""},
      {{"--board", "board.txt", "--dir", "bbs", "w.inp"},
       2,
       "tolvek-preview: --board and --dir do not go together"},
      {{"--at", "yesterday", "w.inp"}, 2, "tolvek-preview: --at takes \"YYYY-MM-DD HH:MM:SS\""},
      {{"--at", "2026-02-31 10:00:00", "w.inp"}, 2, "tolvek-preview: --at takes"},
      {{"--at", "2025-02-29 10:00:00", "w.inp"}, 2, "tolvek-preview: --at takes"},
      {{"--at", "2026-12-23 24:00:00", "w.inp"}, 2, "tolvek-preview: --at takes"},
      {{}, 2, "tolvek-preview: no template"},
  };
  for (const Case& c : cases) {
    r = run(tool("tolvek-preview"), dir.path(), c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.err;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
  }
  // A leap day is a day, with its weekday.
  write_file(dir / "d.inp", "%DATE:dddd d MMMM yyyy%\n");
  r = run(tool("tolvek-preview"), dir.path(), {"--format", "--at", "2024-02-29 10:00:00", "d.inp"});
  EXPECT_EQ(r.out, "Thursday 29 February 2024\n");
}

// The preview shows the colour codes as the chain's /A shows them to the previewed caller, row
// by row as the caller's terminal lays them out; --raw leaves them as they stand.
TEST_F(ScreenToolsTest, PreviewShowsTheColours) {
  // The string is split after \x03 because a hex escape takes every hex digit that follows:
  // "\x031" would be the single character 1.
  const std::string tmpl =
      "\x03"
      "1%NAME%|#0 |17\xC4|07\n";
  write_file(dir / "c.inp", tmpl);
  write_file(dir / "bbs/c.inp", tmpl);
  Board board = board_of(kBoard);
  // The chain file's first line is the caller's number; with 2 there, the chain and the --dir
  // preview below both show user 2 without being told.
  board.chain_lines[0] = "2";
  write_board(dir / "bbs", board);
  const Result chain = run_tolvek(dir / "bbs", {"/A", "/I:c.inp", "/O:-"});
  ASSERT_EQ(chain.exit_code, 0);
  // Colour 1 of user 2 is 11, bright cyan, hence 36;40;1. |17 changes only the background, to blue
  // (44), and the change for |07 comes between the CR and the LF.
  EXPECT_EQ(chain.out,
            "\x1b[0;36;40;1mSECOND CALLER\x1b[0;37;40m \x1b[0;37;44m\xC4\r\x1b[0;37;40m\n\x1b[0m");
  Result r =
      run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "--user", "2", "c.inp"});
  // The blank looks the same on black in either foreground, so the sequence the chain writes for
  // |#0 is not here.
  EXPECT_EQ(r.out, "\x1b[0;36;40;1mSECOND CALLER \x1b[0;37;44m\xC4\x1b[0m\n");
  std::string as_rows = r.out;  // the rows, a CR before each line feed, on the caller's terminal
  // After the insertion the line feed is one further on; stepping by one would find it again for
  // ever.
  for (std::size_t at = 0; (at = as_rows.find('\n', at)) != std::string::npos; at += 2)
    as_rows.insert(at, 1, '\r');
  // The bytes differ, so the cells each output leaves on a terminal are compared.
  EXPECT_EQ(terminal_grid(as_rows, {80, 25, WrapRule::vt}), terminal_grid(chain.out));
  r = run(tool("tolvek-preview"), dir.path(), {"--dir", "bbs", "--utf8", "c.inp"});
  EXPECT_EQ(r.out, "\x1b[0;36;40;1mSECOND CALLER \x1b[0;37;44m\xE2\x94\x80\x1b[0m\n");
  r = run(tool("tolvek-preview"), dir.path(),
          {"--board", "board.txt", "--user", "2", "--raw", "c.inp"});
  // --raw still replaces macros and ends lines with CR LF; only the colour codes are left.
  EXPECT_EQ(r.out,
            "\x03"
            "1SECOND CALLER|#0 |17\xC4|07\r\n");
  // The first caller's record says nothing of ANSI: the codes go, and no sequence comes.
  r = run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "c.inp"});
  EXPECT_EQ(r.out, "JOHN MCDONALD \xC4\n");
}

// The tools take options as GNU programs do: --opt=value, "--" before names that begin with
// '-', -h for --help, and a clear usage error (exit 2) for anything else.
TEST_F(ScreenToolsTest, GnuStyleOptions) {
  write_file(dir / "wide.inp", "%SYSTEMNAME% %SYSTEMNAME%\n");
  write_file(dir / "-x.inp", "Hi %NAME%\n");
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int code;
    std::string out, err;  // what they begin with
  };
  // w.inp is not written in this test, so the answer about --frobnicate shows that options are
  // checked before the template is opened.
  const Case cases[] = {
      {"tolvek-lint",
       {"--board=board.txt", "--width=20", "wide.inp"},
       1,
       "",
       "wide.inp:1:1: warning: the line is 26 columns wide"},
      {"tolvek-lint", {"--", "-x.inp"}, 0, "", ""},
      {"tolvek-preview", {"-h"}, 0, "usage: tolvek-preview", ""},
      {"tolvek-preview", {"--board=board.txt", "--", "-x.inp"}, 0, "Hi JOHN MCDONALD", ""},
      {"tolvek-preview",
       {"--frobnicate", "w.inp"},
       2,
       "",
       "tolvek-preview: unknown option --frobnicate"},
      {"tolvek-preview", {"--at"}, 2, "", "tolvek-preview: --at needs a value"},
      {"tolvek-lint", {"-q", "wide.inp"}, 2, "", "tolvek-lint: unknown option -q"},
      {"tolvek-mkboard", {"-h"}, 0, "usage: tolvek-mkboard", ""},
      {"tolvek-mkboard", {"--keys=x"}, 2, "", "tolvek-mkboard: "},
  };
  for (const Case& c : cases) {
    const Result r = run(tool(c.program), dir.path(), c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.program << " " << c.args[0];
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
  }
}

TEST_F(ScreenToolsTest, LintFindingsAndExitCodes) {
  write_file(dir / "clean.inp", "Hi %NAME%\n");
  write_file(dir / "bad.inp", "Hi %NAMR%\n%SL%%PNAME%\n");
  Result r = run(tool("tolvek-lint"), dir.path(), {"clean.inp"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  r = run(tool("tolvek-lint"), dir.path(), {"clean.inp", "bad.inp"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string eol = kMessageLineEnd;
  EXPECT_EQ(r.err,
            "bad.inp:1:4: warning: %NAMR% is no macro and stays as typed; did you mean %NAME%?" +
                eol +
                "bad.inp:2:5: warning: %PNAME% stays as typed: the search never steps back, and "
                "the '%' at column 4 takes the one that opens it" +
                eol);
  r = run(tool("tolvek-lint"), dir.path(), {"--quiet", "bad.inp"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "2 warnings" + eol);
  // One finding is findings too.
  write_file(dir / "one.inp", "Hi %NAMR%\n");
  r = run(tool("tolvek-lint"), dir.path(), {"--quiet", "one.inp"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "1 warning" + eol);
  write_file(dir / "wide.inp", "%SYSTEMNAME% %SYSTEMNAME%\n");
  r = run(tool("tolvek-lint"), dir.path(), {"--board", "board.txt", "--width", "20", "wide.inp"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("wide.inp:1:1: warning: the line is"), std::string::npos) << r.err;
  // Colour codes take no column: 77 characters are 77 columns, however many codes.
  write_file(dir / "codes.inp",
             "\x03"
             "1" +
                 std::string(30, 'a') + "|#2" + std::string(30, 'b') + "|12|17\t" +
                 std::string(13, 'c') +
                 "\x03"
                 "0\n");
  // Two runs of 30 letters reach column 60, the tab goes on to the stop at 64, and 13 more letters
  // make 77, so a width of 78 leaves one column free.
  r = run(tool("tolvek-lint"), dir.path(), {"--board", "board.txt", "--width", "78", "codes.inp"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = run(tool("tolvek-lint"), dir.path(), {"--board", "board.txt", "--width", "77", "codes.inp"});
  EXPECT_EQ(r.err,
            "codes.inp:1:1: warning: the line fills all 77 columns: the cursor is on the next row "
            "already, and its line end leaves a blank row (screen row 1)" +
                eol);
  r = run(tool("tolvek-lint"), dir.path(), {"missing.inp"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "tolvek-lint: missing.inp: No such file or directory" + eol);
}

// The screens a new WWIV board installs show as drawn: lint finds nothing of their layout.
TEST(ScreenTools, WwivScreensLayOutAsDrawn) {
  const std::filesystem::path gfiles =
      std::filesystem::path(TOLVEK_FIXTURES) / "../wwiv-host/board/gfiles";
  if (!std::filesystem::is_directory(gfiles)) GTEST_SKIP() << "no " << gfiles;
  TempDir dir;
  write_file(dir / "board.txt", kCallerOneBoard);
  std::size_t screens = 0;
  for (const auto& e : std::filesystem::directory_iterator(gfiles)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".msg" && ext != ".ans") continue;
    ++screens;
    const Result r =
        run(tool("tolvek-lint"), dir.path(), {"--board", "board.txt", e.path().string()});
    // The exit code is not looked at, since other warnings may come up on these screens; only the
    // phrases of the layout warnings fail the test.
    for (const char* layout : {"columns wide", "past column", "blank row"})
      EXPECT_EQ(r.err.find(layout), std::string::npos) << e.path() << ": " << r.err;
  }
  // A directory with no matching files would pass the loop without a single check.
  EXPECT_GT(screens, 40u);
}

}  // namespace
}  // namespace tolvek::e2e
