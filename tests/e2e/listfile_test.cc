// List-file mode end to end.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

// Feeds the program list files whose lines each pair a template with an output, then checks the
// exit code, the printed text and which outputs exist. The fixture supplies a board and two
// templates; a helper writes the list and runs it. Pairs are expanded in order, and the first
// error ends the run while earlier outputs stay.
class ListFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    write_board(dir.path(), "[user 0]\nsl = 9\n");
    write_file(dir / "A.INP", "a %SL%\n");
    write_file(dir / "B.INP", "b %sl%\n");
  }
  Result run_list(const std::string& list) {
    write_file(dir / "LIST.TXT", list);
    return run_tolvek(dir.path(), {"@LIST.TXT"});
  }
};

TEST_F(ListFileTest, ExpandsEveryPair) {
  // Covers lower-case names, '-' for '/', a comma as separator and a last line without a newline.
  // When a line has two outputs the last wins, so C.OUT is made and X.OUT is not.
  const Result r = run_list("/i:a.inp /o:a.out\r\n-I:B.INP,-O:B.OUT\r\n/I:A.INP -O:X.OUT /O:C.OUT");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(read_file(dir / "A.OUT"), "a 9\r\n");
  EXPECT_EQ(read_file(dir / "B.OUT"), "b 9\r\n");
  EXPECT_EQ(read_file(dir / "C.OUT"), "a 9\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "X.OUT"));
}

TEST_F(ListFileTest, Errors) {
  struct Case {
    std::string list;
    int code;
    std::string message;
  };
  const std::string in = "* Error in listfile LIST.TXT (can't determine inputfile).\n\n";
  const std::string out = "* Error in listfile LIST.TXT (can't determine outputfile).\n\n";
  // An output option ahead of the input does not count. A leading space shifts the input name by
  // one, giving ":A.INP"; without a separator the name runs on through the newline.
  const Case cases[] = {
      {"", 0, ""},
      {"/I:A.INP /O:A.OUT\n\n/I:B.INP /O:B.OUT\n", 3, in},
      {"/O:A.OUT /I:A.INP\n", 3, out},
      {"/I:A.INP\n", 3, out},
      {" /I:A.INP /O:A.OUT\n", 4, "* Couldn't open :A.INP.\r\n"},
      {"/I:A.INP/O:B.OUT\n", 4, "* Couldn't open A.INP/O:B.OUT\n.\r\n"},
      {"/I:MISSING /O:A.OUT\n", 4, "* Couldn't open MISSING.\r\n"},
      {"/I:A.INP /O:\n", 5, "* Couldn't open .\r\n"},
  };
  for (const Case& c : cases) {
    // The last case makes no A.OUT, so the file checked after the loop can only come from the
    // final run.
    std::filesystem::remove(dir / "A.OUT");
    const Result r = run_list(c.list);
    EXPECT_EQ(r.exit_code, c.code) << c.list;
    EXPECT_EQ(r.out, banner() + c.message) << c.list;
  }
  // The pair above a blank line was expanded before the run ended.
  run_list("/I:A.INP /O:A.OUT\n\n/I:B.INP /O:B.OUT\n");
  EXPECT_EQ(read_file(dir / "A.OUT"), "a 9\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "B.OUT"));
}

TEST_F(ListFileTest, ListFileThatCannotBeOpened) {
  std::filesystem::create_directory(dir / "ADIR");
  const std::pair<const char*, const char*> cases[] = {
      {"@MISSING.LST", "* Couldn't open listfile MISSING.LST.\n\n"},
      {"@", "* Couldn't open listfile .\n\n"},
      {"@ADIR", "* Couldn't open listfile ADIR.\n\n"},
  };
  for (const auto& [arg, message] : cases) {
    const Result r = run_tolvek(dir.path(), {arg});
    EXPECT_EQ(r.exit_code, 2) << arg;
    EXPECT_EQ(r.out, banner() + message) << arg;
  }
  // The host data are read first: without a board, the hand-off file is what is missing.
  TempDir empty;
  const Result r = run_tolvek(empty.path(), {"@NONE.LST"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, banner() + "* Error opening CHAIN.TXT.\n\n");
}

TEST_F(ListFileTest, ALineMayOverwriteTheListFileItself) {
  // The first line turns the list into "a 9"; reading that as a list line would end in a list-file
  // error instead of exit 0.
  const Result r = run_list("/I:A.INP /O:LIST.TXT\n/I:B.INP /O:B.OUT\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(read_file(dir / "LIST.TXT"), "a 9\r\n");
}

TEST_F(ListFileTest, WriteFailureEndsTheRun) {
  // /dev/full opens but refuses every write, so this is code 6 and not the 5 of an output that
  // cannot be opened.
  const Result r = run_list("/I:A.INP /O:/dev/full\n/I:B.INP /O:B.OUT\n");
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write /DEV/FULL.\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "B.OUT"));
}

}  // namespace
}  // namespace tolvek::e2e
