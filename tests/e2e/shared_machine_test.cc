// A board on a machine shared by several accounts, and a faulty machine: links and look-alike
// names that another account planted, every signal that can end a run, outputs that are not
// plain files, host files that are FIFOs. The previous screen is never lost, nothing planted
// is followed, read or written, and no run hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

constexpr const char* kBoard = kCallerOneBoard;
constexpr const char* kPrevious = "the previous screen\r\n";
constexpr uid_t kNobody = 65534;

// Names in the directory beyond the board's own files and `expected`.
std::vector<std::string> strays_beside_board(const std::filesystem::path& dir,
                                             std::vector<std::string> expected) {
  for (const char* f : {"CHAIN.TXT", "CONFIG.DAT", "STATUS.DAT", "USER.LST"}) expected.push_back(f);
  return strays(dir, expected);
}

// A directory several accounts write in, as many multi-sysop boards keep gfiles/.
void make_shared(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
}

class SharedMachineTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (kUnderWine) GTEST_SKIP() << "accounts, links, signals and FIFOs of POSIX systems";
    write_board(dir.path(), kBoard);
    write_file(dir / "T.INP", "hi %NAME%\n");
  }
  bool as_root() const { return geteuid() == 0; }
};

// A link in a sticky directory that others may write in is followed only when it belongs to
// the running user or to the directory's owner; elsewhere links are followed.
TEST_F(SharedMachineTest, PlantedLinksAreNotFollowed) {
  if (!as_root()) GTEST_SKIP() << "planting a link as another account needs root";
  struct Case {
    const char* name;
    mode_t mode;  // of the directory that holds the link
    uid_t link_owner;
    const char* output;  // the link, or a path through it
    int code;
    uid_t dir_owner = 0;
  };
  const Case cases[] = {
      {"planted", 01777, kNobody, "gfiles/welcome.out", 5},
      {"own", 01777, 0, "gfiles/welcome.out", 0},
      {"not sticky", 0777, kNobody, "gfiles/welcome.out", 0},
      {"sticky, not shared", 01755, kNobody, "gfiles/welcome.out", 0},
      {"directory on the way", 01777, kNobody, "gfiles/screens/welcome.out", 5},
      {"the directory owner's", 01777, kNobody, "gfiles/welcome.out", 0, kNobody},
      {"sticky, writable by its group", 01775, kNobody, "gfiles/welcome.out", 5},
      {"a group's, on the way", 01770, kNobody, "gfiles/screens/welcome.out", 5},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir / "gfiles");
    std::filesystem::remove_all(dir / "real");
    write_file(dir / "secret", "root's own file\n");
    write_file(dir / "real/welcome.out", "root's own file\n");
    std::filesystem::create_directory(dir / "gfiles");
    const bool through = std::string(c.output).find("screens") != std::string::npos;
    const std::filesystem::path link = dir / (through ? "gfiles/screens" : "gfiles/welcome.out");
    std::filesystem::create_symlink(through ? "../real" : "../secret", link);
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(chown((dir / "gfiles").c_str(), c.dir_owner, c.dir_owner), 0);
    ASSERT_EQ(chmod((dir / "gfiles").c_str(), c.mode), 0);
    const Result r = run_tolvek(dir.path(), {"/I:T.INP", std::string("/O:") + c.output});
    EXPECT_EQ(r.exit_code, c.code) << c.name;
    const std::filesystem::path target = dir / (through ? "real/welcome.out" : "secret");
    if (c.code == 5) {
      EXPECT_EQ(r.out, banner() + "* Couldn't open " + c.output + ".\r\n") << c.name;
      EXPECT_EQ(read_file(target), "root's own file\n") << c.name;
    } else {
      EXPECT_EQ(read_file(target), "hi CALLER ONE\r\n") << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
  }
}

// In a shared directory, of the names that differ only in case only one of the running user's
// or the directory owner's is taken: a look-alike planted beside the real template is never
// read, nor one beside the real output written.
TEST_F(SharedMachineTest, LookAlikeNamesAreNotTaken) {
  if (!as_root()) GTEST_SKIP() << "planting a file as another account needs root";
  make_shared(dir / "gfiles");
  write_file(dir / "gfiles/welcome.inp", "the real screen for %NAME%\n");
  write_file(dir / "gfiles/WELCOME.INP", "the new-user password is %NUP%\n");
  ASSERT_EQ(chown((dir / "gfiles/WELCOME.INP").c_str(), kNobody, kNobody), 0);
  // List mode takes names in upper case.
  write_file(dir / "LIST.TXT", "/I:gfiles/welcome.inp /O:gfiles/welcome.out\n");
  Result r = run_tolvek(dir.path(), {"@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // No welcome.out of root's stands there yet: the output is made under the name as given.
  EXPECT_EQ(read_file(dir / "gfiles/WELCOME.OUT"), "the real screen for CALLER ONE\r\n");
  EXPECT_EQ(read_file(dir / "gfiles/WELCOME.INP"), "the new-user password is %NUP%\n");

  // The exact name of the output planted by another account: refused, left as it is.
  std::filesystem::remove(dir / "gfiles/WELCOME.OUT");
  write_file(dir / "gfiles/WELCOME.OUT", "planted\n");
  ASSERT_EQ(chown((dir / "gfiles/WELCOME.OUT").c_str(), kNobody, kNobody), 0);
  r = run_tolvek(dir.path(), {"@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(read_file(dir / "gfiles/WELCOME.OUT"), "planted\n");
  // With the real output beside it, the real one is rewritten.
  write_file(dir / "gfiles/welcome.out", "old\r\n");
  r = run_tolvek(dir.path(), {"@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "gfiles/welcome.out"), "the real screen for CALLER ONE\r\n");
  EXPECT_EQ(read_file(dir / "gfiles/WELCOME.OUT"), "planted\n");
}

// A sticky directory that its group may write in is shared too: a look-alike template another
// member planted is never read.
TEST_F(SharedMachineTest, GroupWritableStickyDirectoryIsShared) {
  if (!as_root()) GTEST_SKIP() << "planting a file as another account needs root";
  std::filesystem::create_directories(dir / "gfiles");
  ASSERT_EQ(chmod((dir / "gfiles").c_str(), 01775), 0);
  write_file(dir / "gfiles/WELCOME.INP", "the new-user password is %NUP%\n");
  ASSERT_EQ(chown((dir / "gfiles/WELCOME.INP").c_str(), kNobody, kNobody), 0);
  write_file(dir / "LIST.TXT", "/I:gfiles/welcome.inp /O:gfiles/welcome.out\n");
  const Result r = run_tolvek(dir.path(), {"@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_FALSE(std::filesystem::exists(dir / "gfiles/WELCOME.OUT"));
}

// An account that makes and removes the output's name in a loop while the run writes a new
// one: the new output never takes that account's owner or mode, and the next run still writes.
TEST_F(SharedMachineTest, OwnerNeverTakenFromAFilePlantedAfterTheCheck) {
  if (!as_root()) GTEST_SKIP() << "an attacker of another account needs root";
  make_shared(dir / "shared");
  const std::string out = (dir / "shared/W.OUT").string();
  open_to_unprivileged(dir.path());
  const pid_t attacker = fork();
  if (attacker == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    for (;;) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        ::close(fd);
        ::unlink(out.c_str());
      }
    }
  }
  int taken = 0, failed = 0, planted = 0;
  for (int i = 0; i < 100; ++i) {
    struct stat seen {};
    if (::stat(out.c_str(), &seen) == 0 && seen.st_uid == kNobody) ++planted;
    const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:shared/W.OUT"});
    struct stat st {};
    if (r.exit_code == 0 && ::stat(out.c_str(), &st) == 0 && st.st_uid != 0) ++taken;
    if (r.exit_code != 0 && r.exit_code != 5) ++failed;
    ::unlink(out.c_str());
  }
  kill(attacker, SIGKILL);
  waitpid(attacker, nullptr, 0);
  ::unlink(out.c_str());  // what the attacker may have left
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_GT(planted, 0) << "the attacker never made the name";
  const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:shared/W.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(out), "hi CALLER ONE\r\n");
}

// The names are resolved once, through directories held open: an account that renames its own
// directory, holding a link to a file of root's, in and out of the name on the output's way
// never gets that file written, however the race falls.
TEST_F(SharedMachineTest, NamesResolvedOnceAgainstARenamingAttacker) {
  if (!as_root()) GTEST_SKIP() << "an attacker of another account needs root";
  make_shared(dir / "SHARED");
  write_file(dir / "secret", "root's own file\n");
  ASSERT_EQ(chmod((dir / "secret").c_str(), 0600), 0);
  const std::string x = (dir / "SHARED/x").string(), node2 = (dir / "SHARED/node2").string();
  const std::string secret = (dir / "secret").string();
  open_to_unprivileged(dir.path());
  const pid_t attacker = fork();
  if (attacker == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    if (mkdir(x.c_str(), 0755) != 0 || symlink(secret.c_str(), (x + "/W.OUT").c_str()) != 0)
      _exit(1);
    for (;;) {
      rename(x.c_str(), node2.c_str());
      rename(node2.c_str(), x.c_str());
    }
  }
  ASSERT_TRUE(eventually([&] {
    return std::filesystem::exists(dir / "SHARED/x") ||
           std::filesystem::exists(dir / "SHARED/node2");
  })) << "the attacker did not start";
  int written = 0;
  for (int i = 0; i < 300; ++i) {
    const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:SHARED/node2/W.OUT"});
    if (r.exit_code == 0) ++written;
  }
  kill(attacker, SIGKILL);
  waitpid(attacker, nullptr, 0);
  EXPECT_EQ(read_file(dir / "secret"), "root's own file\n");
  EXPECT_EQ(written, 0) << "the output's directory is another account's";
}

// A file of several links in a shared directory is neither read as a template nor rewritten as
// an output: a hard link says nothing of who made it (the sysop's own are refused too).
TEST_F(SharedMachineTest, HardLinksInASharedDirectory) {
  if (!as_root()) GTEST_SKIP() << "needs root, as the shared machine's tests do";
  make_shared(dir / "SHARED");
  write_file(dir / "board.out", "the new-user password is %NUP%\n");
  ASSERT_EQ(link((dir / "board.out").c_str(), (dir / "SHARED/T.INP").c_str()), 0);
  Result r = run_tolvek(dir.path(), {"/I:SHARED/T.INP", "/O:-"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(link((dir / "board.out").c_str(), (dir / "SHARED/W.OUT").c_str()), 0);
  r = run_tolvek(dir.path(), {"/I:T.INP", "/O:SHARED/W.OUT"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(read_file(dir / "board.out"), "the new-user password is %NUP%\n");
  // Outside a shared directory a hard link is the sysop's own doing, and taken.
  r = run_tolvek(dir.path(), {"/I:board.out", "/O:-"});
  EXPECT_EQ(r.exit_code, 0);
}

// The match of a name in a directory flooded with names (a shared one another account filled)
// runs in bounded memory: the directory is read for the name, not kept whole.
TEST_F(SharedMachineTest, DirectoryOfManyNamesInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "the memory would be the sanitizer's";
  make_shared(dir / "SHARED");
  for (int i = 0; i < 120000; ++i) {  // more than a listing keeps
    char name[80];
    std::snprintf(name, sizeof name, "F%06d-a-long-name-as-a-flood-of-names-would-have-it", i);
    const int fd = ::open((dir / "SHARED" / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // Within 12 MiB of data (buffers and all): a run that needed more would end "out of memory".
  Running run = start_tolvek(dir.path(), {"/I:T.INP", "/O:SHARED/W.OUT"}, [] {
    const rlimit data{12 << 20, 12 << 20};
    setrlimit(RLIMIT_DATA, &data);
  });
  const Result r = run.wait();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "SHARED/W.OUT"), "hi CALLER ONE\r\n");
  std::filesystem::remove_all(dir / "SHARED");
}

// Outputs that are no file to make or take: a name ending in '/', a FIFO nobody reads (given
// up after two seconds, not waited for), another process's descriptor of a deleted file.
TEST_F(SharedMachineTest, OutputsThatAreNoFileToMake) {
  Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:NEWF.OUT/"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_FALSE(std::filesystem::exists(dir / "NEWF.OUT"));
  ASSERT_EQ(mkfifo((dir / "NOBODY.FIFO").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  r = run_tolvek(dir.path(), {"/I:T.INP", "/O:NOBODY.FIFO"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // This test's own descriptor of a file it deleted, named through /proc as another process's.
  const int gone = ::open((dir / "gone").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(gone, 0);
  ::unlink((dir / "gone").c_str());
  const std::string link = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(gone);
  r = run_tolvek(dir.path(), {"/I:T.INP", "/O:" + link});
  ::close(gone);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(strays_beside_board(dir.path(), {"T.INP", "NOBODY.FIFO"}), std::vector<std::string>{});
}

// A temporary file that cannot be made for another reason than a directory that takes none is
// a failure, not a rewrite in place: a name too long for the temporary tail takes a shorter
// temporary name; too few descriptors fail the run with the old screen kept.
TEST_F(SharedMachineTest, TemporaryFileFailuresThatAreNotADirectorysRefusal) {
  const std::string name = std::string(240, 'L') + ".OUT";
  write_file(dir / name, kPrevious);
  struct stat before {};
  ASSERT_EQ(::stat((dir / name).c_str(), &before), 0);
  Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:" + name});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / name), "hi CALLER ONE\r\n");
  struct stat after {};
  ASSERT_EQ(::stat((dir / name).c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, not rewritten in place";
  EXPECT_EQ(strays_beside_board(dir.path(), {"T.INP", name}), std::vector<std::string>{});
  for (rlim_t limit = 3; limit <= 8; ++limit) {
    write_file(dir / "W.OUT", kPrevious);
    struct stat old_st {};
    ASSERT_EQ(::stat((dir / "W.OUT").c_str(), &old_st), 0);
    Running run = start_tolvek(dir.path(), {"/I:T.INP", "/O:W.OUT"}, [limit] {
      const rlimit l{limit, limit};
      setrlimit(RLIMIT_NOFILE, &l);
    });
    const Result got = run.wait();
    struct stat new_st {};
    ASSERT_EQ(::stat((dir / "W.OUT").c_str(), &new_st), 0);
    if (got.exit_code == 0) {
      EXPECT_NE(new_st.st_ino, old_st.st_ino) << limit;
      EXPECT_EQ(read_file(dir / "W.OUT"), "hi CALLER ONE\r\n") << limit;
    } else {
      EXPECT_EQ(read_file(dir / "W.OUT"), kPrevious) << limit;
    }
  }
}

// A shared directory owned by another account (the sysop's, with the chain run as the board's):
// its owner's entries are taken under any spelling, as the running user's are.
TEST_F(SharedMachineTest, TheDirectoryOwnersNamesAreTaken) {
  if (!as_root()) GTEST_SKIP() << "a directory of another account's needs root";
  make_shared(dir / "gfiles");
  ASSERT_EQ(chown((dir / "gfiles").c_str(), kNobody, kNobody), 0);
  write_file(dir / "gfiles/welcome.inp", "the sysop's screen for %NAME%\n");
  write_file(dir / "gfiles/welcome.out", "old\r\n");
  for (const char* f : {"gfiles/welcome.inp", "gfiles/welcome.out"})
    ASSERT_EQ(chown((dir / f).c_str(), kNobody, kNobody), 0);
  const Result r = run_tolvek(dir.path(), {"/I:GFILES/WELCOME.INP", "/O:gfiles/WELCOME.OUT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "gfiles/welcome.out"), "the sysop's screen for CALLER ONE\r\n");
  EXPECT_EQ(strays(dir / "gfiles", {"welcome.inp", "welcome.out"}), std::vector<std::string>{});
}

// Where the directory takes no new file, the output is rewritten in place, and its old bytes go
// back when the new ones do not all fit (here a file-size limit), or a signal ends the run. An
// output larger than a screen can be (16 MiB) is not rewritten so.
TEST_F(SharedMachineTest, RewriteInPlaceKeepsThePreviousScreen) {
  if (const std::string why = unprivileged_cannot_reach(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  write_file(dir / "ro/WELCOME.OUT", kPrevious);
  write_file(dir / "BIG.INP", numbered_lines(20000));
  std::filesystem::permissions(dir / "ro/WELCOME.OUT", std::filesystem::perms(0666));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0555));
  Result r = run_tolvek_unprivileged(dir.path(), {"/I:BIG.INP", "/O:ro/WELCOME.OUT"}, [] {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write ro/WELCOME.OUT.\r\n");
  EXPECT_EQ(read_file(dir / "ro/WELCOME.OUT"), kPrevious);

  // A signal in the middle of the rewrite.
  ASSERT_EQ(mkfifo((dir / "FIFO.INP").c_str(), 0644), 0);
  Running run = start_tolvek(dir.path(), {"/I:FIFO.INP", "/O:ro/WELCOME.OUT"}, {}, true);
  const int fifo = ::open((dir / "FIFO.INP").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  const std::string lines = numbered_lines(20000);  // more than the writer holds back
  ASSERT_EQ(::write(fifo, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(eventually([&] { return read_file(dir / "ro/WELCOME.OUT") != kPrevious; }));
  run.signal(SIGTERM);
  ::close(fifo);
  EXPECT_EQ(run.wait().exit_code, 128 + SIGTERM);
  EXPECT_EQ(read_file(dir / "ro/WELCOME.OUT"), kPrevious);

  // Too large to keep: refused, untouched.
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0755));
  write_file(dir / "ro/HUGE.OUT", std::string((16 << 20) + 1, 'x'));
  std::filesystem::permissions(dir / "ro/HUGE.OUT", std::filesystem::perms(0666));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0555));
  r = run_tolvek_unprivileged(dir.path(), {"/I:T.INP", "/O:ro/HUGE.OUT"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(std::filesystem::file_size(dir / "ro/HUGE.OUT"), (16u << 20) + 1);
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0755));
}

// In a list run, a pair rewritten in place is done with once it is closed: a signal during a
// later pair, onto standard output redirected to a file, leaves both outputs as written so far.
TEST_F(SharedMachineTest, SignalAfterAPairRewrittenInPlace) {
  if (const std::string why = unprivileged_cannot_reach(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  write_file(dir / "ro/WELCOME.OUT", kPrevious);
  std::filesystem::permissions(dir / "ro/WELCOME.OUT", std::filesystem::perms(0666));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0555));
  write_file(dir / "LIST.TXT", "/I:T.INP /O:ro/WELCOME.OUT\n/I:FIFO.INP /O:/dev/stdout\n");
  ASSERT_EQ(mkfifo((dir / "FIFO.INP").c_str(), 0644), 0);
  write_file(dir / "out.txt", "");
  std::filesystem::permissions(dir / "out.txt", std::filesystem::perms(0666));
  Running run = start_tolvek(
      dir.path(), {"@LIST.TXT"},
      [] {
        const int fd = ::open("out.txt", O_WRONLY);
        dup2(fd, STDOUT_FILENO);
        ::close(fd);
      },
      true);
  const int fifo = ::open((dir / "FIFO.INP").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  const std::string lines = numbered_lines(20000);  // more than the writer holds back
  ASSERT_EQ(::write(fifo, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(eventually([&] { return read_file(dir / "out.txt").size() > banner().size(); }));
  run.signal(SIGTERM);
  ::close(fifo);
  EXPECT_EQ(run.wait().exit_code, 128 + SIGTERM);
  EXPECT_EQ(read_file(dir / "ro/WELCOME.OUT"), "hi CALLER ONE\r\n");
  EXPECT_TRUE(
      read_file(dir / "out.txt").starts_with(banner() + "line 0 for CALLER ONE at SL 42\r\n"));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0755));
}

// The in-place way keeps the old screen whatever limit the run meets (a file-size limit below
// the old screen's size: only what was overwritten goes back), and two callers' runs never mix:
// each holds the output's lock while it rewrites it.
TEST_F(SharedMachineTest, InPlaceUnderLimitsAndRunsAtOnce) {
  if (const std::string why = unprivileged_cannot_reach(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  const std::string old_screen = numbered_lines(3000);  // about 100 KB
  write_file(dir / "ro/WELCOME.OUT", old_screen);
  write_file(dir / "BIG.INP", numbered_lines(20000));
  std::filesystem::permissions(dir / "ro/WELCOME.OUT", std::filesystem::perms(0666));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0555));
  const Result r = run_tolvek_unprivileged(dir.path(), {"/I:BIG.INP", "/O:ro/WELCOME.OUT"}, [] {
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_TRUE(read_file(dir / "ro/WELCOME.OUT") == old_screen) << "the old screen, whole";

  std::vector<std::string> screens;
  for (int node = 1; node <= 4; ++node) {
    std::string tmpl, screen;
    for (int i = 0; i < 3000; ++i) {
      tmpl += "node " + std::to_string(node) + " line " + std::to_string(i) + " for %NAME%\n";
      screen +=
          "node " + std::to_string(node) + " line " + std::to_string(i) + " for CALLER ONE\r\n";
    }
    write_file(dir / ("NODE" + std::to_string(node) + ".INP"), tmpl);
    screens.push_back(screen);
  }
  open_to_unprivileged(dir.path());
  for (int round = 0; round < 10; ++round) {
    std::vector<Running> runs;
    for (int node = 1; node <= 4; ++node) {
      runs.push_back(start_tolvek(
          dir.path(), {"/I:NODE" + std::to_string(node) + ".INP", "/O:ro/WELCOME.OUT"}, {}, true));
    }
    for (Running& run : runs) EXPECT_EQ(run.wait().exit_code, 0) << round;
    const std::string shown = read_file(dir / "ro/WELCOME.OUT");
    EXPECT_NE(std::find(screens.begin(), screens.end(), shown), screens.end())
        << "round " << round << ": not one node's whole screen (" << shown.size() << " bytes)";
  }
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0755));
}

// Outputs by what they are: a regular file anywhere is replaced whole (/dev/shm too); a name
// for one of the run's descriptors is written through it, after the banner that went there.
TEST_F(SharedMachineTest, OutputsByWhatTheyAre) {
  char shm_name[] = "/dev/shm/tolvek-test-XXXXXX";
  if (std::filesystem::is_directory("/dev/shm") && mkdtemp(shm_name) != nullptr) {
    const std::filesystem::path shm = shm_name;
    write_file(shm / "welcome.out", kPrevious);
    const auto before = std::filesystem::hard_link_count(shm / "welcome.out");
    struct stat old_st {};
    ASSERT_EQ(stat((shm / "welcome.out").c_str(), &old_st), 0);
    const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:" + (shm / "welcome.out").string()});
    EXPECT_EQ(r.exit_code, 0);
    struct stat new_st {};
    ASSERT_EQ(stat((shm / "welcome.out").c_str(), &new_st), 0);
    EXPECT_NE(new_st.st_ino, old_st.st_ino) << "replaced whole, not rewritten";
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(read_file(shm / "welcome.out"), "hi CALLER ONE\r\n");
    std::filesystem::remove_all(shm);
  }
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    const Result r =
        run("/bin/sh", dir.path(),
            {"-c", std::string("exec \"$0\" /I:T.INP /O:") + name + " >out.txt", kTolvekProgram});
    EXPECT_EQ(r.exit_code, 0) << name;
    EXPECT_EQ(read_file(dir / "out.txt"), banner() + "hi CALLER ONE\r\n") << name;
  }
  // A link that leads to such a name is the descriptor too, a file or a pipe.
  std::filesystem::create_symlink("/dev/stdout", dir / "LINK.OUT");
  Result r = run("/bin/sh", dir.path(),
                 {"-c", "exec \"$0\" /I:T.INP /O:LINK.OUT >out.txt", kTolvekProgram});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "out.txt"), banner() + "hi CALLER ONE\r\n");
  r = run_tolvek(dir.path(), {"/I:T.INP", "/O:LINK.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner() + "hi CALLER ONE\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.OUT"));
  EXPECT_EQ(strays_beside_board(dir.path(), {"T.INP", "out.txt", "LINK.OUT"}),
            std::vector<std::string>{});
}

// Host files that are FIFOs (or devices, sockets, directories) give the message and exit code of
// a missing file, at once: no run waits for a writer.
TEST_F(SharedMachineTest, HostFilesThatAreNotFiles) {
  struct Case {
    const char* file;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"CHAIN.TXT", 1, "* Error opening CHAIN.TXT.\n\n"},
      {"CONFIG.DAT", 2, "* Error opening CONFIG.DAT.\n\n"},
      {"STATUS.DAT", 2, "* Error opening STATUS.DAT.\n\n"},
      {"USER.LST", 3, "* Error opening USER.LST.\n\n"},
      {"config.json", 2, "* Error opening CONFIG.DAT.\n\n"},
  };
  for (const Case& c : cases) {
    write_board(dir.path(), kBoard);
    if (std::string(c.file) == "config.json") std::filesystem::remove(dir / "CONFIG.DAT");
    std::filesystem::remove(dir / c.file);
    ASSERT_EQ(mkfifo((dir / c.file).c_str(), 0600), 0);
    const Result r = run_tolvek(dir.path(), {"/I:T.INP", "/O:T.OUT"});
    EXPECT_EQ(r.exit_code, c.code) << c.file;
    EXPECT_EQ(r.out, banner() + c.message) << c.file;
    std::filesystem::remove(dir / c.file);
  }
  // A template may still be a FIFO: a sysop may pipe one in.
  write_board(dir.path(), kBoard);
  ASSERT_EQ(mkfifo((dir / "PIPE.INP").c_str(), 0600), 0);
  Running run = start_tolvek(dir.path(), {"/I:PIPE.INP", "/O:-"});
  const int fifo = ::open((dir / "PIPE.INP").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, "%SL%\n", 5), 5);
  ::close(fifo);
  EXPECT_EQ(run.wait().out, "42\r\n");
}

// The hand-off file's connect speed is a NUL-terminated text.
TEST_F(SharedMachineTest, ConnectSpeedEndsAtANul) {
  Board board = board_of(kBoard);
  board.chain_lines[19] = std::string("384\0 00", 7);
  write_board(dir.path(), board);
  write_file(dir / "S.INP", "[%CURSPEED%]\n");
  const Result r = run_tolvek(dir.path(), {"/I:S.INP", "/O:-"});
  EXPECT_EQ(r.out, "[384]\r\n");
}

}  // namespace
}  // namespace tolvek::e2e
