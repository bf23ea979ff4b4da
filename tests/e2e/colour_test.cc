// WWIV colour codes through the real program: /A colours every output of a run for the caller
// on line, and without it every byte is as before.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

// A caller with the host's default colours whose name holds a code of its own.
const char* const kBoard = R"(
[config]
gfilesdir = gfiles/
[user 1]
name = "AL|#4X"
sl = 5
colors = 7, 11, 14, 13, 31, 10, 12, 9, 5, 3
bwcolors = 7, 15, 15, 15, 112, 15, 15, 7, 7, 7
sysstatus = 3
[chain]
usernum = 1
)";

const char* const kTemplate =
    "A\x03"
    "1%SL%\x03"
    "0 B|#2%NAME%|12\n";
// What /A makes of it: the name's code too, as the host's display sees the file.
const char* const kColoured =
    "A\x1b[0;36;40;1m5\x1b[0;37;40m B\x1b[0;33;40;1mAL\x1b[0;37;44;1mX\x1b[0;31;44;1m\r"
    "\x1b[0;37;40m\n\x1b[0m";
const char* const kPlain =
    "A\x03"
    "15\x03"
    "0 B|#2AL|#4X|12\r\n";

class ColourTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    write_board(dir.path(), kBoard);
    std::filesystem::create_directory(dir / "gfiles");
    for (const char* name : {"T.INP", "UPLOAD.INP", "DOWNLOAD.INP"})
      write_file(dir / name, kTemplate);
  }
};

TEST_F(ColourTest, EveryOutputOfTheRun) {
  Result r = run_tolvek(dir.path(), {"/A", "/I:T.INP", "/O:T.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(read_file(dir / "T.OUT"), kColoured);

  r = run_tolvek(dir.path(), {"/I:T.INP", "-a", "/O:-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kColoured);

  r = run_tolvek(dir.path(), {"/D", "/a"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "gfiles/UPLOAD.MSG"), kColoured);
  EXPECT_EQ(read_file(dir / "gfiles/DOWNLOAD.MSG"), kColoured);

  write_file(dir / "LIST.TXT", "/I:T.INP /O:L1.OUT\n/I:UPLOAD.INP /O:L2.OUT\n");
  r = run_tolvek(dir.path(), {"-A", "@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "L1.OUT"), kColoured);
  EXPECT_EQ(read_file(dir / "L2.OUT"), kColoured);

  // Formatted templates too.
  write_file(dir / "F.INP", "|#1%SL:>3%|#0\n");
  r = run_tolvek(dir.path(), {"/F", "/A", "/I:F.INP", "/O:F.OUT"});
  EXPECT_EQ(read_file(dir / "F.OUT"), "\x1b[0;36;40;1m  5\x1b[0;37;40m\r\n\x1b[0m");
}

// Only exactly /A or -A, in either case; without it the codes stay as they are.
TEST_F(ColourTest, OnlyExactlySlashA) {
  for (const char* arg : {"/AB", "A", "--A", "/A:"}) {
    const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:T.OUT", arg});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(dir / "T.OUT"), kPlain) << arg;
  }
}

// A caller without ANSI sees the text without its codes and gets no escape sequence.
TEST_F(ColourTest, CallerWithoutAnsi) {
  Board board = board_of(kBoard);
  ASSERT_FALSE(set_field(board.users.at(1), "sysstatus", "0"));
  write_board(dir.path(), board);
  const Result r = run_tolvek(dir.path(), {"/A", "/I:T.INP", "/O:-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "A5 BALX\r\n");
}

// With /A the host's language in the template's text is shown; a caller's name that holds it is
// shown as typed (its colour codes rendered), whatever it holds: it clears no screen.
TEST_F(ColourTest, HostLanguageInTheTemplateNotInValues) {
  Board board = board_of(kBoard);
  ASSERT_FALSE(set_field(board.users.at(1), "name", "\"|@S |{bbs.node}|[2J|#4X\""));
  write_board(dir.path(), board);
  write_file(dir / "L.INP", "|@N SL |@S: %NAME% on |{bbs.node} |[2C|{user.sl, \"0>3\"}\n");
  Result r = run_tolvek(dir.path(), {"/A", "/I:L.INP", "/O:-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "|@S |{bbs.node}|[2J|#4X SL 5: |@S |{bbs.node}|[2J\x1b[0;37;44;1mX on 1 \x1b[2C005\r"
            "\x1b[0;37;40m\n\x1b[0m");
  // Without /A every byte is as before.
  r = run_tolvek(dir.path(), {"/I:L.INP", "/O:-"});
  EXPECT_EQ(r.out,
            "|@N SL |@S: |@S |{bbs.node}|[2J|#4X on |{bbs.node} |[2C|{user.sl, \"0>3\"}\r\n");
}

// An output that cannot be written is a failure with /A as without it.
TEST_F(ColourTest, FailedWrite) {
  if (kUnderWine) GTEST_SKIP() << "no /dev/full under Wine";
  const Result r = run_tolvek(dir.path(), {"/A", "/I:T.INP", "/O:/dev/full"});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write /dev/full.\r\n");
}

}  // namespace
}  // namespace tolvek::e2e
