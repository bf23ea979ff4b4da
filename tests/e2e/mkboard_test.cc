// tolvek-mkboard: the sample board, and descriptions with mistakes in them.
#include <gtest/gtest.h>

#include "base/version.h"
#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

// Runs the board maker as a program in a temporary directory and checks its exit code, its
// messages and the files it leaves. Where the board itself matters, tolvek is then run on it, so a
// board counts as good when the chain can read it. Exit code 1 stands for mistakes in the
// description, 2 for a file or directory that cannot be used.
TEST(Mkboard, SampleBoardShowsItsWelcomeScreen) {
  TempDir dir;
  const Result made =
      run(kMkboardProgram, dir.path(), {TOLVEK_SOURCE_DIR "/examples/board/board.txt", "."});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  write_file(dir / "T.INP", "%PNAME#% %SL% %RATIO% %REQ_RATIO% %GOLD% %NUMUSERS% %SYSTEMNAME%\n");
  const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:T.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "T.OUT"),
            "John McDonald #7 60 2.857 0.500 12 42 The Harbour Light BBS\r\n");
  // The caller has the host's default colours, with ANSI and colour on.
  write_file(dir / "C.INP", "|#1a|#4b|#9c");
  run_tolvek(dir.path(), {"/A", "/I:C.INP", "/O:C.OUT"});
  // |#1 gives bright cyan on black (36;40;1), |#4 bright white on blue (37;44;1) and |#9 plain
  // cyan (36;40). Every sequence begins with 0, which is how the brightness of b is gone again at
  // c.
  EXPECT_EQ(read_file(dir / "C.OUT"), "\x1b[0;36;40;1ma\x1b[0;37;44;1mb\x1b[0;36;40mc\x1b[0m");
}

TEST(Mkboard, MistakesNameFileLineAndKeyAndWriteNothing) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[config]\nsystemnam = X\n", "b.txt:2: systemnam: unknown key; did you mean systemname?"},
      {"[config]\nfrobnicate = X\n", "b.txt:2: frobnicate: unknown key"},
      {"[user 1]\nsl = 256\n", "b.txt:2: sl: bad number \"256\" (0 to 255)"},
      {"[user 1]\n\nsl = x\n", "b.txt:3: sl: bad number \"x\" (0 to 255)"},
      {"[user 1]\nstate = NHX\n",
       "b.txt:2: state: text of 3 characters is longer than its field (at most 2)"},
      {"[users]\n", "b.txt:1: unknown section \"[users]\""},
      {"name = X\n", "b.txt:1: name: key outside a section"},
      {"[chain]\nspeed = 1\n", "b.txt:2: speed: unknown key"},
      {"[status]\nnet_bias = 1.5x\n", "b.txt:2: net_bias: bad number \"1.5x\""},
      {"[chain]\nusernm = 1\n", "b.txt:2: usernm: unknown key; did you mean usernum?"},
      {"[user 1]\ncolors = 7, 11, 14\n",
       "b.txt:2: colors: takes 10 numbers, apart by commas or blanks"},
      {"[user 1]\ncolors = 1 2 3 4 5 6 7 8 9 10 11\n",
       "b.txt:2: colors: takes 10 numbers, apart by commas or blanks"},
      {"[user 1]\ncolors = 1 2 3 4 5 6 7 8 9 256\n",
       "b.txt:2: colors: bad number \"256\" (0 to 255)"},
      {"[user 1]\nname = A\n[chain]\nusernum = 2\n",
       "b.txt: [chain] usernum 2 has no [user 2] section"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that a board made by one cannot be there when the next
    // checks that none was.
    TempDir dir;
    write_file(dir / "b.txt", c.text);
    const Result r = run(kMkboardProgram, dir.path(), {"b.txt", "board"});
    EXPECT_EQ(r.exit_code, 1) << c.text;
    // The whole error output is compared, so a second message for the same mistake would fail too.
    EXPECT_EQ(r.err, std::string("tolvek-mkboard: ") + c.error + kMessageLineEnd) << c.text;
    EXPECT_FALSE(std::filesystem::exists(dir / "board")) << c.text;
  }
}

// Every mistake is reported, with its line, the caller without a record last; the keys under
// an unknown section are passed over.
TEST(Mkboard, EveryMistakeWithItsLine) {
  TempDir dir;
  write_file(dir / "b.txt",
             "[config]\nsystemnam = X\n[user 1]\nsl = 256\n[users]\nname = Y\n[chain]\nspeed = "
             "1\nusernum = 2\n");
  const Result r = run(kMkboardProgram, dir.path(), {"b.txt", "board"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string eol = kMessageLineEnd;
  EXPECT_EQ(r.err, "tolvek-mkboard: b.txt:2: systemnam: unknown key; did you mean systemname?" +
                       eol + "tolvek-mkboard: b.txt:4: sl: bad number \"256\" (0 to 255)" + eol +
                       "tolvek-mkboard: b.txt:5: unknown section \"[users]\"" + eol +
                       "tolvek-mkboard: b.txt:8: speed: unknown key" + eol +
                       "tolvek-mkboard: b.txt: [chain] usernum 2 has no [user 2] section" + eol);
  EXPECT_FALSE(std::filesystem::exists(dir / "board"));
}

// The board's directory is made, but no directory above it: a mistyped path is refused.
TEST(Mkboard, BoardDirectoryWhoseParentIsMissing) {
  TempDir dir;
  write_file(dir / "b.txt", "[user 1]\nname = A\n[chain]\nusernum = 1\n");
  Result r = run(kMkboardProgram, dir.path(), {"b.txt", "nowhere/board"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, std::string("tolvek-mkboard: cannot make nowhere/board: nowhere is no "
                               "directory") +
                       kMessageLineEnd);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  // The same description with a path whose parent exists: the refusal above was for the path
  // alone.
  r = run(kMkboardProgram, dir.path(), {"b.txt", "board"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "board/CHAIN.TXT"));
}

// The sample board works in every run mode at once: its g-files directory and the others it
// names are made.
TEST(Mkboard, SampleBoardTakesEveryRunMode) {
  TempDir dir;
  ASSERT_EQ(run(kMkboardProgram, dir.path(), {TOLVEK_SOURCE_DIR "/examples/board/board.txt", "."})
                .exit_code,
            0);
  // Looked at before tolvek runs, so the directories can only have come from the board maker.
  for (const char* d : {"gfiles", "data", "msgs", "dloads", "temp"})
    EXPECT_TRUE(std::filesystem::is_directory(dir / d)) << d;
  write_file(dir / "UPLOAD.INP", "up %SL%\n");
  write_file(dir / "DOWNLOAD.INP", "down %SL%\n");
  const Result r = run_tolvek(dir.path(), {"/D"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // /D took UPLOAD.INP from the board's directory and wrote UPLOAD.MSG into gfiles; 60 is the
  // sample caller's sl, as in the first test.
  EXPECT_EQ(read_file(dir / "gfiles/UPLOAD.MSG"), "up 60\r\n");
}

// The keys, the usage and the version; a description that cannot be read says why.
TEST(Mkboard, KeysHelpVersionAndReasons) {
  TempDir dir;
  Result r = run(kMkboardProgram, dir.path(), {"--keys"});
  EXPECT_EQ(r.exit_code, 0);
  // Parts of the listing are searched for, so keys can be added without a change here.
  for (const char* line : {"[config]", "[status]", "[user N]", "[chain]", "  systemname",
                           "text, at most 50 characters", "  qwk_protocol", "0 to 15", "  colors",
                           "10 numbers, each 0 to 255"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  r = run(kMkboardProgram, dir.path(), {"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("usage: tolvek-mkboard DESCRIPTION DIRECTORY")) << r.out;
  r = run(kMkboardProgram, dir.path(), {"--version"});
  EXPECT_EQ(r.out, "tolvek-mkboard " + std::string(kVersionNumber) + kMessageLineEnd);
  r = run(kMkboardProgram, dir.path(), {"missing.txt", "board"});
  // 2, not the 1 of a description with mistakes: nothing could be read.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            std::string("tolvek-mkboard: cannot read missing.txt: No such file or directory") +
                kMessageLineEnd);
}

}  // namespace
}  // namespace tolvek::e2e
