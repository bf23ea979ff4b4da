#include "platform/posix/dos_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "temp_dir.h"

namespace tolvek {
namespace {

// The names as the file layer's walk finds them: found_name(), and what open_write() writes.
class DosNamesTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string root = dir.path().string() + "/";
  FileSystem& fs = system_files();

  // Writes "new" through the output `name`.
  void write_through(const std::string& name) {
    std::unique_ptr<WriteFile> out = fs.open_write(name, nullptr);
    ASSERT_TRUE(out) << name;
    ASSERT_TRUE(out->write("new", 3));
    ASSERT_TRUE(out->close());
  }
};

TEST_F(DosNamesTest, ExistingFilesWhateverTheirCase) {
  write_file(dir / "data/user.lst", "u");
  write_file(dir / "Config.Dat", "c");
  EXPECT_EQ(fs.found_name(root + "data/user.lst"), root + "data/user.lst");
  EXPECT_EQ(fs.found_name(root + "DATA/USER.LST"), root + "data/user.lst");
  EXPECT_EQ(fs.found_name(root + "CONFIG.DAT"), root + "Config.Dat");
  EXPECT_EQ(fs.found_name(root + "./data/../DATA/User.Lst"), root + "data/../data/user.lst");
  // Nothing found: the name as given, and nothing to read.
  EXPECT_EQ(fs.found_name(root + "MISSING"), root + "MISSING");
  EXPECT_EQ(fs.found_name(root + "NODIR/USER.LST"), root + "NODIR/USER.LST");
  EXPECT_FALSE(fs.open_read(root + "NODIR/USER.LST"));
  EXPECT_FALSE(fs.open_read(""));
}

TEST_F(DosNamesTest, SeveralMatchesTakeTheFirstInByteOrder) {
  write_file(dir / "welcome.inp", "1");
  write_file(dir / "Welcome.inp", "2");
  EXPECT_EQ(fs.found_name(root + "WELCOME.INP"), root + "Welcome.inp");
  EXPECT_EQ(fs.found_name(root + "welcome.inp"), root + "welcome.inp");
}

TEST_F(DosNamesTest, OutputsGoToTheMatchingFileOrAreCreatedAsGiven) {
  write_file(dir / "gfiles/welcome.out", "old");
  write_through(root + "GFILES/WELCOME.OUT");
  EXPECT_EQ(read_file(dir / "gfiles/welcome.out"), "new");
  write_through(root + "GFILES/NEW.OUT");
  EXPECT_EQ(read_file(dir / "gfiles/NEW.OUT"), "new");
  EXPECT_FALSE(fs.open_write(root + "NODIR/NEW.OUT", nullptr));
}

// Relative names are named from the current directory, which the run looks at once and never
// leaves (every end-to-end run takes them); here through a directory on the way.
TEST_F(DosNamesTest, NamesThroughADirectoryOnTheWay) {
  write_file(dir / "sub/file.txt", "x");
  EXPECT_EQ(fs.found_name(root + "SUB/FILE.TXT"), root + "sub/file.txt");
  write_through(root + "Sub/Other.txt");
  EXPECT_EQ(read_file(dir / "sub/Other.txt"), "new");
}

// A directory is read once and kept: what the run itself writes there is found at once, what
// another process adds is found as soon as the directory's modification time has changed.
TEST_F(DosNamesTest, TheViewOfADirectoryStaysCurrent) {
  const int held = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct stat st {};
  ASSERT_EQ(fstat(held, &st), 0);
  EXPECT_EQ(entries_matching(held, "ONE.OUT"), std::vector<std::string>{});  // read, and kept
  write_file(dir / "one.out", "theirs");
  const timespec later[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), later, 0), 0);
  EXPECT_EQ(entries_matching(held, "ONE.OUT"), std::vector<std::string>{"one.out"});
  // The run's own rename, the directory's time as recorded: only the note makes it known.
  write_file(dir / "Two.Out", "ours");
  ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), later, 0), 0);
  note_written(held, st, "Two.Out");
  EXPECT_EQ(entries_matching(held, "TWO.OUT"), std::vector<std::string>{"Two.Out"});
  ::close(held);
}

}  // namespace
}  // namespace tolvek
