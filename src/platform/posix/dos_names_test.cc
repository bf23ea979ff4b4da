#include "platform/posix/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"

namespace tolvek {
namespace {

class DosNamesTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string root = dir.path().string() + "/";
};

TEST_F(DosNamesTest, ExistingFilesWhateverTheirCase) {
  write_file(dir / "data/user.lst", "u");
  write_file(dir / "Config.Dat", "c");
  EXPECT_EQ(match_existing(root + "data/user.lst"), root + "data/user.lst");
  EXPECT_EQ(match_existing(root + "DATA/USER.LST"), root + "data/user.lst");
  EXPECT_EQ(match_existing(root + "CONFIG.DAT"), root + "Config.Dat");
  EXPECT_EQ(match_existing(root + "./data/../DATA/User.Lst"), root + "./data/../data/user.lst");
  EXPECT_EQ(match_existing(root + "MISSING"), std::nullopt);
  EXPECT_EQ(match_existing(root + "NODIR/USER.LST"), std::nullopt);
  EXPECT_EQ(match_existing(""), std::nullopt);
}

TEST_F(DosNamesTest, SeveralMatchesTakeTheFirstInByteOrder) {
  write_file(dir / "welcome.inp", "1");
  write_file(dir / "Welcome.inp", "2");
  EXPECT_EQ(match_existing(root + "WELCOME.INP"), root + "Welcome.inp");
  EXPECT_EQ(match_existing(root + "welcome.inp"), root + "welcome.inp");
}

TEST_F(DosNamesTest, OutputsGoToTheMatchingFileOrAreCreatedAsGiven) {
  write_file(dir / "gfiles/welcome.out", "old");
  EXPECT_EQ(*match_for_output(root + "GFILES/WELCOME.OUT"), root + "gfiles/welcome.out");
  EXPECT_EQ(*match_for_output(root + "GFILES/NEW.OUT"), root + "gfiles/NEW.OUT");
  EXPECT_EQ(*match_for_output(root + "NODIR/NEW.OUT"), root + "NODIR/NEW.OUT");
}

TEST_F(DosNamesTest, RelativeNames) {
  write_file(dir / "sub/file.txt", "x");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(match_existing("SUB/FILE.TXT"), "sub/file.txt");
  EXPECT_EQ(*match_for_output("Sub/Other.txt"), "sub/Other.txt");
  ASSERT_EQ(chdir(old), 0);
}

// A directory is read once and kept: what the run itself writes there is found at once, what
// another process adds is found as soon as the directory's modification time has changed.
TEST_F(DosNamesTest, TheViewOfADirectoryStaysCurrent) {
  EXPECT_EQ(*match_for_output(root + "ONE.OUT"), root + "ONE.OUT");  // read, and kept
  write_file(dir / "one.out", "theirs");
  const timespec later[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), later, 0), 0);
  EXPECT_EQ(*match_for_output(root + "ONE.OUT"), root + "one.out");
  // The run's own rename, the directory's time as recorded: only the note makes it known.
  write_file(dir / "Two.Out", "ours");
  ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), later, 0), 0);
  note_written(root + "Two.Out");
  EXPECT_EQ(*match_for_output(root + "TWO.OUT"), root + "Two.Out");
  EXPECT_EQ(match_existing(root + "two.out"), root + "Two.Out");
}

}  // namespace
}  // namespace tolvek
