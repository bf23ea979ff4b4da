// A board written by the real WWIV 5 host on Linux: lower-case names, directory texts without
// a separator, the 5.x header of config.dat, and the hand-off file in the node's directory.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(TOLVEK_FIXTURES) / "wwiv5-board";

class Wwiv5Test : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (!std::filesystem::exists(kFixture / "config.dat"))
      GTEST_SKIP() << "no fixture at " << kFixture;
    std::filesystem::copy(kFixture, dir.path(), std::filesystem::copy_options::recursive);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
};

TEST_F(Wwiv5Test, EveryMacroAsTheHostExpects) {
  const Result r =
      run_tolvek(dir.path(), {"/C:e/2/temp/chain.txt", "/I:all-macros.inp", "/O:all-macros.out"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner());
  // The expected file was written before %TEMPDIR% showed a 5.x board's node directory, which
  // its config.dat leaves empty: here the directory of the hand-off file, made absolute.
  std::string out = read_file(dir / "all-macros.out");
  const std::size_t at = out.find("[TEMPDIR]");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = out.find("\r\n", at);
  const std::string tempdir = out.substr(at + 9, end - at - 9);
  const std::string node_dir = kUnderWine ? "\\e\\2\\temp\\" : "/e/2/temp/";
  EXPECT_TRUE(tempdir.ends_with(node_dir)) << tempdir;
  EXPECT_TRUE(tempdir.starts_with(kUnderWine ? "Z:\\" : dir.path().string())) << tempdir;
  out.erase(at + 9, end - at - 9);
  EXPECT_EQ(out, read_file(kFixture / "all-macros.expected"));
}

TEST_F(Wwiv5Test, UploadDownloadIntoGfiles) {
  std::filesystem::create_directory(dir / "gfiles");  // a live board has it; the fixture does not
  write_file(dir / "upload.inp", "up %PNAME%\n");
  write_file(dir / "download.inp", "down %NUP%\n");
  const Result r = run_tolvek(dir.path(), {"/C:e/2/temp/chain.txt", "/D"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "gfiles/UPLOAD.MSG"), "up Test Sysop\r\n");
  EXPECT_EQ(read_file(dir / "gfiles/DOWNLOAD.MSG"), "down NUPASS\r\n");
}

TEST_F(Wwiv5Test, ExistingOutputIsRewrittenUnderItsOwnName) {
  write_file(dir / "welcome.inp", "%SL%\n");
  write_file(dir / "gfiles/welcome.out", "old");
  const Result r =
      run_tolvek(dir.path(), {"/C:e/2/temp/chain.txt", "/I:WELCOME.INP", "/O:GFILES/WELCOME.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "gfiles/welcome.out"), "255\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "gfiles/WELCOME.OUT"));
  // The same file under another spelling is still the template.
  const Result same =
      run_tolvek(dir.path(), {"/C:e/2/temp/chain.txt", "/I:welcome.inp", "/O:./WELCOME.INP"});
  EXPECT_EQ(same.exit_code, 5);
  EXPECT_EQ(same.out, banner() + "* Couldn't open ./WELCOME.INP.\r\n");
  EXPECT_EQ(read_file(dir / "welcome.inp"), "%SL%\n");
}

TEST_F(Wwiv5Test, MissingDataFileNamesThePathAsComposed) {
  std::filesystem::remove(dir / "data/user.lst");
  const Result r = run_tolvek(dir.path(), {"/C:e/2/temp/chain.txt", "/I:all-macros.inp", "/O:x"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, banner() + "* Error opening data/USER.LST.\n\n");
}

}  // namespace
}  // namespace tolvek::e2e
