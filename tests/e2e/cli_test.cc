// The command line and the single-template and upload/download modes, run end to end.
#include <gtest/gtest.h>

#include "base/version.h"
#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

// The chain's usernum 1 picks the one user, whose name and sl the tests expect back as JOHN SMITH
// and 50, with curspeed as 38400.
constexpr const char* kBoard = R"(
[config]
systemname = Sample BBS
[user 1]
name = JOHN SMITH
sl = 50
[chain]
usernum = 1
curspeed = 38400
)";

// gtest builds a new fixture for every test, so each starts from its own TempDir and a freshly
// written board.
class CliTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { write_board(dir.path(), kBoard); }
};

TEST_F(CliTest, ExpandsTheDefaultTemplate) {
  // With no arguments TOLVEK.INP goes to TOLVEK.OUT. The last line has no line end and must gain
  // none, and %PNAME% gives the name in mixed case.
  write_file(dir / "TOLVEK.INP", "Hi %PNAME%, SL %SL% at %CURSPEED%\r\nplain\r\nlast");
  const Result r = run_tolvek(dir.path(), {});
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "Hi John Smith, SL 50 at 38400\r\nplain\r\nlast");
}

TEST_F(CliTest, Banner) {
  const Result r = run_tolvek(dir.path(), {"/?"});
  EXPECT_EQ(r.out.substr(0, 21), "\r\nTolvek v1.2   \xFA\xFA   ");
  EXPECT_TRUE(r.out.ends_with("\n\nFormat: TOLVEK [/I:<InputFN>] [/O:<OutputFN>] [/D]\n\n"));
  // One line feed is in the prefix and four in the ending checked above, so a count of five leaves
  // none between.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
}

TEST_F(CliTest, OptionsAndErrors) {
  write_file(dir / "C.TXT", "%SL%\n");
  write_file(dir / "A.TXT", "a\n");
  std::filesystem::create_directory(dir / "SUBDIR");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const std::string usage = "Format: TOLVEK [/I:<InputFN>] [/O:<OutputFN>] [/D]\n\n";
  // A later /I: replaces an earlier one, a usage request ends the run with 255 although X does not
  // exist, and unknown arguments are passed over. Input that cannot be opened gives 4, output 5.
  const Case cases[] = {
      {{"/i:A.TXT", "/O:B.TXT", "/I:C.TXT"}, 0, ""},
      {{"/I:X", "/?", "/O:Y"}, 255, usage},
      {{"-?"}, 255, usage},
      {{"/I:"}, 4, "* Couldn't open .\r\n"},
      {{"/I:MISSING.INP", "/O:B.TXT"}, 4, "* Couldn't open MISSING.INP.\r\n"},
      {{"/I:C.TXT", "/O:NO/SUCH/DIR.OUT"}, 5, "* Couldn't open NO/SUCH/DIR.OUT.\r\n"},
      {{"/I:C.TXT", "/O:./C.TXT"}, 5, "* Couldn't open ./C.TXT.\r\n"},
      {{"/I:SUBDIR", "/O:B.TXT"}, 4, "* Couldn't open SUBDIR.\r\n"},
      {{"/I:C.TXT", "/O:SUBDIR"}, 5, "* Couldn't open SUBDIR.\r\n"},
      {{"FOO", "/X", "--helpme", "-help", "/I:C.TXT", "/O:B.TXT"}, 0, ""},
  };
  for (const Case& c : cases) {
    // B.TXT goes first, so no case meets the output of an earlier one.
    std::filesystem::remove(dir / "B.TXT");
    const Result r = run_tolvek(dir.path(), c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.out, banner() + c.out) << c.args[0];
  }
  // ./C.TXT is the template under another spelling; the refused output must leave it whole.
  EXPECT_EQ(read_file(dir / "C.TXT"), "%SL%\n");
}

// --help and --version print and end the run before any host file is read or output touched.
TEST_F(CliTest, HelpAndVersion) {
  // The run has to do without CONFIG.DAT, and the old text in TOLVEK.OUT would show a touched
  // output.
  std::filesystem::remove(dir / "CONFIG.DAT");
  write_file(dir / "TOLVEK.OUT", "kept");
  // --help wins although /? follows it: the code is 0, not 255.
  Result r = run_tolvek(dir.path(), {"/I:X", "--help", "/?"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(banner() + "Usage: tolvek [/I:TEMPLATE]")) << r.out;
  for (const char* word : {"/I:", "/O:", "/D", "/C:", "/F", "/A", "@LISTFILE", "/?",
                           "WWIV_INSTANCE", "TOLVEK_DRIVE_C", "Exit codes", "255"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  r = run_tolvek(dir.path(), {"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner() + "tolvek " + std::string(kVersionNumber) + "\n");
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "kept");
}

TEST_F(CliTest, LastOptionWins) {
  write_file(dir / "C.TXT", "%SL%\n");
  // A.TXT does not exist here, so taking the first /i: would fail. The template's bare LF comes
  // out as CR LF.
  ASSERT_EQ(run_tolvek(dir.path(), {"/i:A.TXT", "/O:B.TXT", "/I:C.TXT"}).exit_code, 0);
  EXPECT_EQ(read_file(dir / "B.TXT"), "50\r\n");
}

TEST_F(CliTest, HelpReadsNoHostFile) {
  // A directory with no board written to it: the usage request must need none, and must not create
  // Y.
  TempDir empty;
  const Result r = run_tolvek(empty.path(), {"/I:X", "/?", "/O:Y"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_FALSE(std::filesystem::exists(empty / "Y"));
}

TEST_F(CliTest, UploadDownloadPair) {
  write_file(dir / "UPLOAD.INP", "up %SL%\n");
  write_file(dir / "DOWNLOAD.INP", "down %NAME%\n");
  write_file(dir / "TOLVEK.INP", "x\n");
  // The X after /D changes nothing, and @LIST and /I: yield to the pair: TOLVEK.INP exists, so a
  // missing TOLVEK.OUT shows that it was not run.
  const Result r = run_tolvek(dir.path(), {"/DX", "@LIST", "/I:TOLVEK.INP"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "UPLOAD.MSG"), "up 50\r\n");
  EXPECT_EQ(read_file(dir / "DOWNLOAD.MSG"), "down JOHN SMITH\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "TOLVEK.OUT"));
}

TEST_F(CliTest, UploadMissingStopsBeforeDownload) {
  // DOWNLOAD.INP is there, so a missing DOWNLOAD.MSG shows that the run stopped at the upload.
  write_file(dir / "DOWNLOAD.INP", "down\n");
  const Result r = run_tolvek(dir.path(), {"-d"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, banner() + "* Couldn't open UPLOAD.INP.\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "DOWNLOAD.MSG"));
}

TEST_F(CliTest, ProgramPathNeverSelectsAMode) {
  if (kUnderWine) GTEST_SKIP() << "Wine hands the program its own path";
  // A program path beginning with "/d" must not select upload/download mode.
  write_file(dir / "TOLVEK.INP", "%SL%");
  const Result r = run(kTolvekProgram, dir.path(), {}, {}, "/data/bbs/tolvek");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "50");
}

TEST_F(CliTest, FailedWriteIsReported) {
  write_file(dir / "TOLVEK.INP", "%SL%\n");
  // On Linux /dev/full opens but refuses writes for lack of space, which separates code 6 from the
  // 5 of a failed open.
  const Result r = run_tolvek(dir.path(), {"/O:/dev/full"});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write /dev/full.\r\n");
}

}  // namespace
}  // namespace tolvek::e2e

namespace tolvek::e2e {
namespace {

// "-" as the output is standard output: on the command line without the banner and with the
// messages on standard error; as a list line's output after the banner the list run prints.
TEST(StandardOutputScreen, CommandLineAndListLine) {
  TempDir dir;
  write_board(dir.path(), "[user 1]\nname = JOHN SMITH\nsl = 50\n[chain]\nusernum = 1\n");
  write_file(dir / "A.INP", "Hi %NAME%\n");
  write_file(dir / "LIST.TXT", "/I:A.INP /O:-\n/I:A.INP /O:A.OUT\n");
  Result r = run_tolvek(dir.path(), {"/I:A.INP", "-O:-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Hi JOHN SMITH\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));
  // A list with a pair onto standard output: the screens alone there, no banner, and the
  // messages on standard error.
  struct Case {
    std::string list;
    int code;
    std::string out, err;
  };
  // Screens finished before a failing line stay in the output. In the last case no line writes to
  // standard output, so the banner stays although /O:- is on the command line.
  const Case cases[] = {
      {"/I:A.INP /O:-\n/I:A.INP /O:A.OUT\n", 0, "Hi JOHN SMITH\r\n", ""},
      {"/I:A.INP /O:A.OUT\n/I:A.INP /O:-\n/I:NOPE.INP /O:-\n", 4, "Hi JOHN SMITH\r\n",
       "* Couldn't open NOPE.INP.\r\n"},
      {"/I:A.INP /O:-\n\n", 3, "Hi JOHN SMITH\r\n",
       "* Error in listfile LIST.TXT (can't determine inputfile).\n\n"},
      {"/I:A.INP /O:A.OUT\n", 0, banner(), ""},
  };
  for (const Case& c : cases) {
    write_file(dir / "LIST.TXT", c.list);
    r = run_tolvek(dir.path(), {"@LIST.TXT", "/O:-"});
    EXPECT_EQ(r.exit_code, c.code) << c.list;
    EXPECT_EQ(r.out, c.out) << c.list;
    EXPECT_EQ(r.err, c.err) << c.list;
    // The third list writes no A.OUT; the file checked there is the one the second left, so the
    // order of cases matters.
    EXPECT_EQ(read_file(dir / "A.OUT"), "Hi JOHN SMITH\r\n");
  }
  // A list that cannot be opened keeps the banner and its message.
  r = run_tolvek(dir.path(), {"@MISSING.TXT"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, banner() + "* Couldn't open listfile MISSING.TXT.\n\n");
  // The usage request keeps its banner; /D keeps its own whatever /O: says.
  r = run_tolvek(dir.path(), {"/O:-", "/?"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(r.out.starts_with(banner()));
}

}  // namespace
}  // namespace tolvek::e2e
