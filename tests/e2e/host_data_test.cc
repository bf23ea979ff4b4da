// Loading the host's files, end to end: messages, exit codes, and what they leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

// Runs the program on a small generated board and compares its exit code, printed text and output
// file. The fixture writes the board and a default template before each test, which then changes
// files, arguments or environment and runs the program. Load failures go through one shared helper
// that also insists no output file exists, so a test mixing outcomes must run its failures first
// or delete the output in between.
constexpr const char* kBoard = R"(
[config]
datadir = data/
gfilesdir = gfiles/
[user 0]
name = SYSOP
[user 3]
name = CALLER
[chain]
usernum = 3
curspeed = 14400
)";

class HostDataTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    write_board(dir.path(), kBoard);
    write_file(dir / "TOLVEK.INP", "%NAME% %CURSPEED%\n");
  }
  void expect_failure(int code, const std::string& message,
                      const std::map<std::string, std::string>& env = {},
                      const std::vector<std::string>& args = {}) {
    const Result r = run_tolvek(dir.path(), args, env);
    EXPECT_EQ(r.exit_code, code) << message;
    EXPECT_EQ(r.out, banner() + message);
    EXPECT_FALSE(std::filesystem::exists(dir / "TOLVEK.OUT")) << message;
  }
};

TEST_F(HostDataTest, MissingFiles) {
  // Files go in the reverse of their loading order and are not put back, so each new message also
  // proves that its file is opened before those already gone.
  std::filesystem::remove(dir / "data/USER.LST");
  expect_failure(3, "* Error opening data/USER.LST.\n\n");
  std::filesystem::remove(dir / "data/STATUS.DAT");
  expect_failure(2, "* Error opening data/STATUS.DAT.\n\n");
  std::filesystem::remove(dir / "CONFIG.DAT");
  expect_failure(2, "* Error opening CONFIG.DAT.\n\n");
  std::filesystem::remove(dir / "CHAIN.TXT");
  expect_failure(1, "* Error opening CHAIN.TXT.\n\n");
}

// On Linux a directory can be opened for reading and only the read fails, so it must be told apart
// from an empty file.
TEST_F(HostDataTest, DirectoriesCannotBeOpened) {
  std::filesystem::remove(dir / "data/USER.LST");
  std::filesystem::create_directory(dir / "data/USER.LST");
  expect_failure(3, "* Error opening data/USER.LST.\n\n");
  std::filesystem::remove(dir / "CHAIN.TXT");
  std::filesystem::create_directory(dir / "CHAIN.TXT");
  expect_failure(1, "* Error opening CHAIN.TXT.\n\n");
}

TEST_F(HostDataTest, UserBeyondTheList) {
  // The board's highest user is 3, so 4 is the first number past the list.
  write_file(dir / "CHAIN.TXT", "4\n");
  expect_failure(3, "* USER.LST file is corrupted.\n\n");
  write_file(dir / "CHAIN.TXT", "-1\n");
  expect_failure(3, "* USER.LST file is corrupted.\n\n");
}

TEST_F(HostDataTest, InstanceNumberedHandoffFile) {
  expect_failure(1, "* Error opening CHAIN.003.\n\n", {{"WWIV_INSTANCE", "3"}});
  expect_failure(1, "* Error opening CHAIN.1000.\n\n", {{"WWIV_INSTANCE", "1000"}});
  // The instance wraps at 16 bits: 65538 - 65536 = 2, hence CHAIN.002. User 0 has no speed in this
  // file, which leaves the trailing space.
  write_file(dir / "CHAIN.002", "0\n");
  EXPECT_EQ(run_tolvek(dir.path(), {}, {{"WWIV_INSTANCE", "65538"}}).exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "SYSOP \r\n");
  // A value that is no number falls back to CHAIN.TXT, whose user 3 is CALLER.
  EXPECT_EQ(run_tolvek(dir.path(), {}, {{"WWIV_INSTANCE", "junk"}}).exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "CALLER 14400\r\n");
}

TEST_F(HostDataTest, HandoffFileOnTheCommandLine) {
  write_file(dir / "e/2/temp/chain.txt", "0\n");
  // The option wins over the environment, which would otherwise ask for CHAIN.005.
  const Result r = run_tolvek(dir.path(), {"/C:e/2/temp/chain.txt"}, {{"WWIV_INSTANCE", "5"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "SYSOP \r\n");
  std::filesystem::remove(dir / "TOLVEK.OUT");
  expect_failure(1, "* Error opening missing.txt.\n\n", {}, {"-c:missing.txt"});
  // An empty name is an error, not a return to the default file.
  expect_failure(1, "* Error opening .\n\n", {}, {"/C:"});
}

TEST_F(HostDataTest, ShortAndEmptyRecords) {
  // An empty CONFIG.DAT leaves every field zero: STATUS.DAT is looked for here, and a
  // userreclen of 0 has no records at all.
  write_file(dir / "CONFIG.DAT", "");
  expect_failure(2, "* Error opening STATUS.DAT.\n\n");
  write_file(dir / "STATUS.DAT", "");
  // The list has bytes, so the failure comes from the record length and not from an empty file.
  write_file(dir / "USER.LST", std::string(2048, 'x'));
  expect_failure(3, "* USER.LST file is corrupted.\n\n");
}

TEST_F(HostDataTest, UploadDownloadIntoTheGfilesDirectory) {
  write_file(dir / "UPLOAD.INP", "up\n");
  write_file(dir / "DOWNLOAD.INP", "down\n");
  std::filesystem::create_directory(dir / "gfiles");
  EXPECT_EQ(run_tolvek(dir.path(), {"/D"}).exit_code, 0);
  EXPECT_EQ(read_file(dir / "gfiles/UPLOAD.MSG"), "up\r\n");
  EXPECT_EQ(read_file(dir / "gfiles/DOWNLOAD.MSG"), "down\r\n");
  std::filesystem::remove_all(dir / "gfiles");
  const Result r = run_tolvek(dir.path(), {"/D"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, banner() + "* Couldn't open gfiles/UPLOAD.MSG.\r\n");
}

}  // namespace
}  // namespace tolvek::e2e
