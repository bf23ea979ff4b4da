// Bad input and faults: no crash, the exact message and exit code, and nothing lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "e2e/harness.h"
#include "fakes.h"
#include "host_fixture.h"
#include "reference_engine.h"

namespace tolvek::e2e {
namespace {

// The system name and the note hold percent signs and whole macros, so a run that expanded a value
// a second time would differ from the reference. User 0 is the one on line, which is why %SL%
// gives 99 and %NAME% gives SYSOP in the tests below.
constexpr const char* kBoard = R"(
[config]
systemname = Fault %NA Line
req_ratio = 0.5
[user 0]
name = SYSOP
note = %SL% %%NAME%
sl = 99
uk = 5
dk = 7
[chain]
usernum = 0
curspeed = 2400
)";

// Sets the size with ftruncate alone, so the bytes read as zeros without being written. The
// ASSERTs leave only this helper when they fail; the calling test runs on.
void make_sparse(const std::filesystem::path& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  ::close(fd);
}

// What the program must write for a template: each piece expanded by the reference rules.
std::string expected_output(const std::string& tmpl) {
  // Built from kBoard, not from the files on disk, so the result holds only for a test that leaves
  // the board as SetUp wrote it. The clock and the disks are fakes, so templates with time or
  // free-space macros can't be compared this way.
  const HostData host = host_from(kBoard);
  FakeClock clock;
  FakeDisks disks;
  return reference_output(tmpl, ValueContext{host, clock, disks});
}

class FaultsTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { write_board(dir.path(), kBoard); }
  Result expand(const std::string& tmpl, const std::vector<std::string>& args = {}) {
    write_file(dir / "TOLVEK.INP", tmpl);
    return run_tolvek(dir.path(), args);
  }
};

TEST_F(FaultsTest, OddTemplates) {
  std::mt19937 rng(7);
  std::string junk(1 << 16, '\0');
  for (char& c : junk) c = static_cast<char>(rng());
  std::string percent_line;
  while (percent_line.size() < (1 << 20)) {
    static const char* const bits[] = {"%",   "%%",      "%NAME%",       "%sl%", "%NOTE%",
                                       "%NA", "%RATIO%", "%SYSTEMNAME%", "x",    "%REQ_RATIO%"};
    // Pieces are joined with nothing between them, so their percent signs meet: "%NA" followed by
    // "%RATIO%" gives "%NA%RATIO%", and the engine has to decide where a macro begins. The loop
    // stops at the first piece that reaches 1 MiB, all on one line.
    percent_line += bits[rng() % 10];
  }
  // The length 11 keeps the NULs in the third case: a plain literal would end after the a. It
  // counts the ten characters written and the literal's own terminator, so the template ends in
  // two NULs after its last newline.
  const std::string cases[] = {
      "\x1A", std::string(1000, '\r'), std::string("a\0%SL%\0b\n\0", 11),
      junk,   percent_line + "\n",     std::string(20000, '=') + "%SL%\n",
  };
  for (const std::string& tmpl : cases) {
    const Result r = expand(tmpl);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), expected_output(tmpl)) << tmpl.substr(0, 40);
  }
}

TEST_F(FaultsTest, UnwritableOutputs) {
  write_file(dir / "TOLVEK.INP", "%SL%\n");
  // /dev/full opens but refuses the data, which is exit code 6; the missing directory below fails
  // at the open, which is 5.
  Result r = run_tolvek(dir.path(), {"/O:/dev/full"});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write /dev/full.\r\n");
  r = run_tolvek(dir.path(), {"/O:missing/TOLVEK.OUT"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, banner() + "* Couldn't open missing/TOLVEK.OUT.\r\n");
  if (kUnderWine) GTEST_SKIP() << "file permissions are the host's under Wine";
  if (const std::string why = unprivileged_cannot_reach(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  using std::filesystem::perms;
  std::filesystem::create_directory(dir / "ro");
  // Mode 0505 gives neither the owner nor others the right to create a file, so the open fails
  // whether the child is nobody or the tests' own account.
  std::filesystem::permissions(
      dir / "ro", perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);
  r = run_tolvek_unprivileged(dir.path(), {"/O:ro/TOLVEK.OUT"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, banner() + "* Couldn't open ro/TOLVEK.OUT.\r\n");
}

// A device takes the screen as it comes: nothing to flush to a disk, nothing to replace.
TEST_F(FaultsTest, DeviceOutputs) {
  write_file(dir / "TOLVEK.INP", "%SL%\n");
  for (const char* device : kUnderWine ? std::vector<const char*>{"NUL", "nul", "NUL:"}
                                       : std::vector<const char*>{"/dev/null"}) {
    const Result r = run_tolvek(dir.path(), {std::string("/O:") + device});
    EXPECT_EQ(r.exit_code, 0) << device;
    EXPECT_EQ(r.out, banner()) << device;
  }
}

// An output the sysop made read-only is replaced, and the new one is read-only too: on Windows
// (attrib +R) as on POSIX systems (mode 0444).
TEST_F(FaultsTest, ReadOnlyOutput) {
  write_file(dir / "TOLVEK.INP", "%SL%\n");
  write_file(dir / "TOLVEK.OUT", "old\r\n");
  using std::filesystem::perms;
  const perms read_only = perms::owner_read | perms::group_read | perms::others_read;
  std::filesystem::permissions(dir / "TOLVEK.OUT", read_only);
  const Result r = run_tolvek(dir.path(), {});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "99\r\n");
  EXPECT_EQ(std::filesystem::status(dir / "TOLVEK.OUT").permissions() & perms::owner_write,
            perms::none);
}

// A template that cannot be read to its end fails the run, the old screen kept: never a cut
// screen put in its place. /proc/self/mem reads fail at its start (EIO).
TEST_F(FaultsTest, TemplateReadErrors) {
  if (kUnderWine || !std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  write_file(dir / "TOLVEK.OUT", "old\r\n");
  Result r = run_tolvek(dir.path(), {"/I:/proc/self/mem"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, banner() + "* Couldn't read /proc/self/mem.\r\n");
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "old\r\n");
  write_file(dir / "LIST.TXT", "/I:/proc/self/mem /O:TOLVEK.OUT\n");
  r = run_tolvek(dir.path(), {"@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "old\r\n");
  // The read fails here too, not the open, but for the list itself that is exit code 2 and the
  // message for a list that couldn't be opened.
  r = run_tolvek(dir.path(), {"@/proc/self/mem"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, banner() + "* Couldn't open listfile /proc/self/mem.\n\n");
}

TEST_F(FaultsTest, UnreadableFiles) {
  if (kUnderWine) GTEST_SKIP() << "file permissions are the host's under Wine";
  if (const std::string why = unprivileged_cannot_reach(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  write_file(dir / "TOLVEK.INP", "x\n");
  // open_to_unprivileged() adds read access only to files their owner can read, so this mode
  // survives the call inside run_tolvek_unprivileged().
  std::filesystem::permissions(dir / "TOLVEK.INP", std::filesystem::perms::none);
  Result r = run_tolvek_unprivileged(dir.path(), {});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, banner() + "* Couldn't open TOLVEK.INP.\r\n");
  std::filesystem::permissions(dir / "CONFIG.DAT", std::filesystem::perms::none);
  // The template is still closed, yet the answer is now about CONFIG.DAT with exit code 2: the
  // configuration is opened first.
  r = run_tolvek_unprivileged(dir.path(), {});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, banner() + "* Error opening CONFIG.DAT.\n\n");
}

TEST_F(FaultsTest, HostFilesThatAreDirectoriesEmptyOrEnormous) {
  write_file(dir / "TOLVEK.INP", "%SL% %NAME%\n");
  std::filesystem::rename(dir / "CONFIG.DAT", dir / "CONFIG.KEEP");
  std::filesystem::create_directory(dir / "CONFIG.DAT");
  Result r = run_tolvek(dir.path(), {});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, banner() + "* Error opening CONFIG.DAT.\n\n");
  std::filesystem::remove(dir / "CONFIG.DAT");
  // An enormous CONFIG.DAT: only its first record counts.
  std::filesystem::copy_file(dir / "CONFIG.KEEP", dir / "CONFIG.DAT");
  // Grown with zeros to 4 GiB, one more than 32 bits can count, so a size kept in 32 bits would
  // come out as 0.
  std::filesystem::resize_file(dir / "CONFIG.DAT", off_t{1} << 32);
  r = run_tolvek(dir.path(), {});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "99 SYSOP\r\n");
  // An empty template gives an empty output.
  r = expand("");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "");
}

TEST_F(FaultsTest, UserListOf65536RecordsAndUserMinusOne) {
  Board board = board_of(kBoard);
  board.users.clear();
  write_board(dir.path(), board);
  // 65536 records of 1024 bytes make 64 MiB, the last of them number 65535, which is what -1
  // becomes in 16 unsigned bits.
  make_sparse(dir / "USER.LST", off_t{65536} * 1024);
  {
    std::FILE* f = std::fopen((dir / "USER.LST").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 65535L * 1024, SEEK_SET);
    std::fputs("LAST", f);
    std::fclose(f);
  }
  write_file(dir / "CHAIN.TXT", "-1\n");
  const Result r = expand("%NAME% %USERNUM%\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "LAST -1\r\n");
}

TEST_F(FaultsTest, UserRecordLengths) {
  struct Case {
    int reclen;
    int code;
    // Without the line end; empty for the lengths that fail, where the message is compared
    // instead.
    const char* out;
  };
  // A length of zero or less is refused with exit code 3. With length 1 only the S of SYSOP fits
  // in the record, and the level past it reads as 0; records longer than 1024 change nothing.
  const Case cases[] = {{-1, 3, ""},           {0, 3, ""},
                        {1, 0, "S 0"},         {1024, 0, "SYSOP 99"},
                        {1025, 0, "SYSOP 99"}, {32767, 0, "SYSOP 99"}};
  for (const Case& c : cases) {
    Board board = board_of(kBoard);
    board.syscfg.set_number(field(kConfigrec, "userreclen"), static_cast<std::uint64_t>(c.reclen));
    write_board(dir.path(), board);
    if (c.reclen <= 0) write_file(dir / "data/USER.LST", std::string(4096, 'x'));
    const Result r = expand("%NAME% %SL%\n");
    EXPECT_EQ(r.exit_code, c.code) << c.reclen;
    if (c.code == 0) {
      EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), std::string(c.out) + "\r\n") << c.reclen;
    } else {
      EXPECT_EQ(r.out, banner() + "* USER.LST file is corrupted.\n\n") << c.reclen;
    }
  }
}

TEST_F(FaultsTest, InstanceNumbersThatAreTooBigOrJunk) {
  write_file(dir / "TOLVEK.INP", "%CURSPEED%\n");
  // One number past 32 bits, then text without digits, bare signs and blanks. None may stop the
  // run or lead it away from the board's own chain data, where the speed is 2400.
  for (const char* instance : {"99999999999", "junk", "-", "+", " \t"}) {
    const Result r = run_tolvek(dir.path(), {}, {{"WWIV_INSTANCE", instance}});
    EXPECT_EQ(r.exit_code, 0) << instance;
    EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "2400\r\n") << instance;
  }
}

TEST_F(FaultsTest, TextsWithoutNulAndOddFloats) {
  Board board = board_of(kBoard);
  board.syscfg.set_text(field(kConfigrec, "systemphone"), "1234567890123456");  // fills all 13
  board.users.at(0).set_text(field(kUserrec, "state"), "NHX");                  // fills all 3
  board.syscfg.set_float(field(kConfigrec, "req_ratio"), std::numeric_limits<float>::quiet_NaN());
  board.syscfg.set_float(field(kConfigrec, "post_call_ratio"),
                         -std::numeric_limits<float>::infinity());
  board.status.set_float(field(kStatusrec, "net_bias"), std::numeric_limits<float>::denorm_min());
  board.users.at(0).set_float(field(kUserrec, "gold"), std::numeric_limits<float>::infinity());
  write_board(dir.path(), board);
  const Result r = expand("%SYSTEMPHONE%|%STATE%|%REQ_RATIO%|%PC_RATIO%|%NET_BIAS%|%GOLD%\n");
  EXPECT_EQ(r.exit_code, 0);
  // NaN and minus infinity are padded to five columns, as wide as the 0.000 after them; the
  // smallest float rounds to that 0.000, and infinite gold is shown as 0.
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "1234567890123|NHX|nan  |-inf |0.000|0\r\n");
}

TEST_F(FaultsTest, MemoryDoesNotGrowWithTheTemplate) {
  if (kUnderWine) GTEST_SKIP() << "the peak would be Wine's";
  // The templates are written piece by piece, so that this process stays small: a child's peak
  // counts the memory it was forked with.
  auto peak_for = [&](const std::string& piece, std::size_t copies) {
    TempDir d;
    write_board(d.path(), kBoard);
    std::FILE* f = std::fopen((d / "TOLVEK.INP").c_str(), "wb");
    for (std::size_t i = 0; i < copies; ++i) std::fwrite(piece.data(), 1, piece.size(), f);
    std::fclose(f);
    EXPECT_EQ(run_tolvek(d.path(), {}).exit_code, 0);
    return children_peak_kib();
  };
  std::string lines;
  while (lines.size() < (1 << 16))
    lines += "An ordinary line of a big screen, %PNAME%, with a macro or two: %SL%\r\n";
  // The order matters: children_peak_kib() gives the highest peak so far and never falls, so the
  // small run has to come first to be a base for the others. Holding the whole big template would
  // add about 30 MiB, far above the 1024 KiB allowed.
  const long small_peak = peak_for(lines, 32);  // 2 MiB, past the read and write buffers
  const long big_peak = peak_for(lines, 512);   // 32 MiB of lines
  // No newline at all, and each percent sign could begin a macro, so neither a line nor an
  // unfinished macro may be kept whole in memory.
  const long long_line_peak = peak_for(std::string(1 << 16, '%'), 512);  // one 32 MiB line
  EXPECT_LT(big_peak, small_peak + 1024) << small_peak << " KiB against " << big_peak << " KiB";
  EXPECT_LT(long_line_peak, small_peak + 1024)
      << small_peak << " KiB against " << long_line_peak << " KiB";
}

}  // namespace
}  // namespace tolvek::e2e
