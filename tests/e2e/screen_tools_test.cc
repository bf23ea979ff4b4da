// tolvek-preview and tolvek-lint, run as a sysop runs them while designing screens.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "expand/macros.h"

namespace tolvek::e2e {
namespace {

std::string tool(const char* name) {
  const std::filesystem::path tolvek = kTolvekProgram;
  if (kUnderWine) return (tolvek.parent_path() / (std::string("wine-") + name)).string();
  return (tolvek.parent_path() / name).string();
}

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
      if (m.source == Source::time || m.source == Source::date || m.source == Source::disk)
        continue;
      all += "[" + std::string(m.name) + "]";
      if (all.size() % 3 == 0) all += "\n";
    }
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
  ASSERT_NE(at, std::string::npos);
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
  EXPECT_EQ(r.out, "John McDonald of K\xC3\x87ln \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n");
  r = run(tool("tolvek-preview"), dir.path(), {"--board", "board.txt", "--user", "2", "w.inp"});
  EXPECT_EQ(r.out, "Second Caller of  \xC9\xCD\xBB\r\n");  // not a terminal: the raw bytes
  // Without a board, the sample board.
  r = run(tool("tolvek-preview"), dir.path(), {"w.inp"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("John McDonald of ")) << r.out;
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"missing.inp"}, 1, "tolvek-preview: missing.inp: No such file or directory"},
      {{"--board", "nope.txt", "w.inp"}, 1, "tolvek-preview: nope.txt: No such file or directory"},
      {{"--board", "board.txt", "--user", "7", "w.inp"},
       1,
       "tolvek-preview: board.txt: no [user 7] section"},
      {{"--dir", "nowhere", "w.inp"}, 1, "tolvek-preview: nowhere: No such file or directory"},
      {{"--at", "yesterday", "w.inp"}, 2, "tolvek-preview: --at takes \"YYYY-MM-DD HH:MM:SS\""},
      {{}, 2, "tolvek-preview: no template"},
  };
  for (const Case& c : cases) {
    r = run(tool("tolvek-preview"), dir.path(), c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.err;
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
  write_file(dir / "wide.inp", "%SYSTEMNAME% %SYSTEMNAME%\n");
  r = run(tool("tolvek-lint"), dir.path(), {"--board", "board.txt", "--width", "20", "wide.inp"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("wide.inp:1:1: warning: the line is"), std::string::npos) << r.err;
  r = run(tool("tolvek-lint"), dir.path(), {"missing.inp"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "tolvek-lint: missing.inp: No such file or directory" + eol);
}

}  // namespace
}  // namespace tolvek::e2e
