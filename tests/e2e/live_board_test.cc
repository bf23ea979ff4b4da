// What a live board does to a run: templates changed under it, full disks, signals, readers that
// go away, list files that a line rewrites. The previous screen is never lost, no temporary file
// is left behind, and no run dies of a signal it did not ask for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

constexpr const char* kBoard = kCallerOneBoard;

std::string expanded_lines(int count) {
  std::string t;
  for (int i = 0; i < count; ++i) t += "line " + std::to_string(i) + " for CALLER ONE at SL 42\r\n";
  return t;
}

const std::vector<std::string> kBoardFiles = {"CHAIN.TXT", "CONFIG.DAT", "STATUS.DAT", "USER.LST"};

std::vector<std::string> with_board(std::vector<std::string> names) {
  names.insert(names.end(), kBoardFiles.begin(), kBoardFiles.end());
  return names;
}

// A temporary name as a run makes it: the prefix, then 16 random hex digits.
bool random_temporary_name(const std::string& name, const std::string& prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + 16) return false;
  return name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

// The previous screen that a failed or ended run must leave.
constexpr const char* kPrevious = "the previous screen\r\n";

// Whether a file holds exactly the previous screen (without printing a large file that does not).
bool holds_previous(const std::filesystem::path& path) {
  return read_file(path) == kPrevious;
}

// Reads a FIFO's bytes up to `limit`, or to its end.
std::string read_fd(int fd, std::size_t limit = static_cast<std::size_t>(-1)) {
  std::string got;
  char buf[65536];
  while (got.size() < limit) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

class LiveBoardTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (kUnderWine) GTEST_SKIP() << "FIFOs, signals and limits of POSIX systems";
    write_board(dir.path(), kBoard);
  }
};

// The template cut short, emptied and rewritten, or grown while it is read, paced by an output
// that is a FIFO: what was read is expanded, the rest counts as the end of the file.
TEST_F(LiveBoardTest, TemplateChangedDuringTheRun) {
  const int lines = 200000;  // about 7 MB, far more than the reader holds at once
  const std::string original = numbered_lines(lines);
  const std::string full = expanded_lines(lines);
  enum class Change { cut_short, rewritten, grown };
  for (Change change : {Change::cut_short, Change::rewritten, Change::grown}) {
    write_file(dir / "WELCOME.INP", original);
    ASSERT_EQ(mkfifo((dir / "OUT.FIFO").c_str(), 0600), 0);
    Running run = start_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:OUT.FIFO"});
    const int fifo = ::open((dir / "OUT.FIFO").c_str(), O_RDONLY);
    ASSERT_GE(fifo, 0);
    std::string got = read_fd(fifo, 1 << 20);
    switch (change) {
      case Change::cut_short:
        std::filesystem::resize_file(dir / "WELCOME.INP", 1000);
        break;
      case Change::rewritten:  // what cp NEW.INP WELCOME.INP does
        write_file(dir / "WELCOME.INP", "a new screen for %NAME%\n");
        break;
      case Change::grown: {
        std::ofstream f(dir / "WELCOME.INP", std::ios::binary | std::ios::app);
        f << "one more for %NAME%\n";
        break;
      }
    }
    got += read_fd(fifo);
    ::close(fifo);
    const Result r = run.wait();
    EXPECT_EQ(r.exit_code, 0) << static_cast<int>(change);
    EXPECT_EQ(r.out, banner());
    EXPECT_EQ(r.err, "");
    if (change == Change::grown) {
      EXPECT_TRUE(got == full + "one more for CALLER ONE\r\n") << got.size();
    } else {
      // Whole lines as far as the template was read; a line cut by the change may end early.
      const std::string lines = got.substr(0, got.rfind("\r\n") + 2);
      EXPECT_GE(lines.size(), std::size_t{1} << 20);
      EXPECT_LT(lines.size(), full.size());
      EXPECT_TRUE(lines == full.substr(0, lines.size()));
    }
    std::filesystem::remove(dir / "OUT.FIFO");
  }
}

// A write that fails half-way (a full disk: here a file size limit) keeps the previous screen
// byte for byte and leaves no partial file behind.
TEST_F(LiveBoardTest, FailedWriteKeepsThePreviousScreen) {
  write_file(dir / "WELCOME.INP", numbered_lines(20000));
  write_file(dir / "WELCOME.OUT", kPrevious);
  Running run = start_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:WELCOME.OUT"}, [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  const Result r = run.wait();
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write WELCOME.OUT.\r\n");
  EXPECT_TRUE(holds_previous(dir / "WELCOME.OUT"));
  EXPECT_EQ(strays(dir.path(), with_board({"WELCOME.INP", "WELCOME.OUT"})),
            std::vector<std::string>{});
}

// Every signal whose default action ends a run, and that can be caught (those a fault raises and
// SIGXCPU too), ends it as it would, but removes its temporary file first: the previous screen
// stays. The temporary name is not one another account can make ahead. SIGXFSZ is ignored: a
// file-size limit is a failed write.
// A signal the host ignores (SIGHUP under nohup) stays ignored: the run goes on.
// The template is a FIFO, so the run waits in the middle of its output for the test.
TEST_F(LiveBoardTest, SignalsLeaveThePreviousScreen) {
  struct Case {
    int sig;
    int code;
    bool ignored_by_host = false;
  };
  std::vector<Case> cases;
  for (int sig : {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,  SIGUSR2,      SIGALRM,  SIGVTALRM,
                  SIGPROF, SIGIO,   SIGSYS,  SIGPWR,  SIGRTMIN, SIGRTMIN + 7, SIGRTMAX, SIGXCPU,
                  SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGTRAP})
    cases.push_back({sig, 128 + sig});
  cases.push_back({SIGXFSZ, 0});
  cases.push_back({SIGHUP, 0, true});
  const std::vector<std::string> expected = with_board({"WELCOME.INP", "WELCOME.OUT"});
  for (const Case& c : cases) {
    write_file(dir / "WELCOME.OUT", kPrevious);
    ASSERT_EQ(mkfifo((dir / "WELCOME.INP").c_str(), 0600), 0);
    const int ignored = c.ignored_by_host ? c.sig : 0;
    Running run = start_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:WELCOME.OUT"}, [ignored] {
      const rlimit no_core{0, 0};  // the signals that dump a core leave none in the board
      setrlimit(RLIMIT_CORE, &no_core);
      if (ignored != 0) std::signal(ignored, SIG_IGN);
    });
    const int fifo = ::open((dir / "WELCOME.INP").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const std::string first = numbered_lines(10);
    ASSERT_EQ(::write(fifo, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The run has started its new screen once a temporary file stands beside the old one.
    std::vector<std::string> temp;
    ASSERT_TRUE(eventually([&] { return !(temp = strays(dir.path(), expected)).empty(); }));
    EXPECT_TRUE(random_temporary_name(temp[0], ".WELCOME.OUT.tolvek-")) << temp[0];
    run.signal(c.sig);
    if (c.code == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(fifo);
    const Result r = run.wait();
    // Under a sanitizer the signals of faults go on to its handler, which reports the crash
    // and aborts: the handler before the run's own is the one they meet.
    const bool fault = c.sig == SIGSEGV || c.sig == SIGBUS || c.sig == SIGFPE;
    if (!(kSanitized && fault && r.exit_code == 128 + SIGABRT)) {
      EXPECT_EQ(r.exit_code, c.code) << strsignal(c.sig);
    }
    if (c.code == 0) {
      EXPECT_TRUE(read_file(dir / "WELCOME.OUT").starts_with("line 0 for CALLER ONE at"));
    } else {
      EXPECT_TRUE(holds_previous(dir / "WELCOME.OUT")) << strsignal(c.sig);
    }
    EXPECT_EQ(strays(dir.path(), expected), std::vector<std::string>{}) << strsignal(c.sig);
    std::filesystem::remove(dir / "WELCOME.INP");
  }
}

// A reader that goes away is a failed write, not a death by SIGPIPE.
TEST_F(LiveBoardTest, ReaderThatGoesAway) {
  write_file(dir / "WELCOME.INP", numbered_lines(100000));
  ASSERT_EQ(mkfifo((dir / "OUT.FIFO").c_str(), 0600), 0);
  Running run = start_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:OUT.FIFO"});
  const int fifo = ::open((dir / "OUT.FIFO").c_str(), O_RDONLY);
  ASSERT_GE(fifo, 0);
  EXPECT_EQ(read_fd(fifo, 1000).size(), 1000u);
  ::close(fifo);
  const Result r = run.wait();
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, banner() + "* Couldn't write OUT.FIFO.\r\n");
}

// The replaced output keeps what the sysop set on the old one: its permissions, and a symbolic
// link stays a link to the file that is replaced.
TEST_F(LiveBoardTest, ReplacedOutputKeepsPermissionsAndLinks) {
  write_file(dir / "WELCOME.INP", "hi %NAME%\n");
  write_file(dir / "WELCOME.OUT", "old\r\n");
  std::filesystem::permissions(dir / "WELCOME.OUT", std::filesystem::perms(0640));
  Result r = run_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:welcome.out"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "WELCOME.OUT"), "hi CALLER ONE\r\n");
  EXPECT_EQ(std::filesystem::status(dir / "WELCOME.OUT").permissions(),
            std::filesystem::perms(0640));

  write_file(dir / "screens/REAL.OUT", "old\r\n");
  std::filesystem::create_symlink("screens/REAL.OUT", dir / "LINK.OUT");
  r = run_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:LINK.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.OUT"));
  EXPECT_EQ(read_file(dir / "screens/REAL.OUT"), "hi CALLER ONE\r\n");
  EXPECT_EQ(strays(dir / "screens", {"REAL.OUT"}), std::vector<std::string>{});

  // The template as its own output is refused before anything is made.
  r = run_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:Welcome.Inp"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(read_file(dir / "WELCOME.INP"), "hi %NAME%\n");
  EXPECT_EQ(strays(dir.path(), with_board({"WELCOME.INP", "WELCOME.OUT", "screens", "LINK.OUT"})),
            std::vector<std::string>{});
}

// A directory that takes no new file: an output that exists and may be written is rewritten in
// place; one that does not exist cannot be made.
TEST_F(LiveBoardTest, ReadOnlyDirectoryFallsBackToWritingInPlace) {
  if (const std::string why = unprivileged_cannot_reach(dir.path()); !why.empty())
    GTEST_SKIP() << why;
  write_file(dir / "ro/WELCOME.OUT", "old\r\n");
  write_file(dir / "WELCOME.INP", "hi %NAME%\n");
  std::filesystem::permissions(dir / "ro/WELCOME.OUT", std::filesystem::perms(0666));
  std::filesystem::permissions(dir / "ro", std::filesystem::perms(0555));
  Result r = run_tolvek_unprivileged(dir.path(), {"/I:WELCOME.INP", "/O:ro/WELCOME.OUT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / "ro/WELCOME.OUT"), "hi CALLER ONE\r\n");
  r = run_tolvek_unprivileged(dir.path(), {"/I:WELCOME.INP", "/O:ro/OTHER.OUT"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, banner() + "* Couldn't open ro/OTHER.OUT.\r\n");
}

// A standard output that takes nothing (a full disk, closed, a reader gone) loses the banner and
// the messages, but the run goes on and ends with its own exit code: the board reads that.
TEST_F(LiveBoardTest, StandardOutputThatTakesNothing) {
  write_file(dir / "WELCOME.INP", "hi %NAME%\n");
  const auto full = [] {
    const int fd = ::open("/dev/full", O_WRONLY);
    dup2(fd, STDOUT_FILENO);
  };
  const auto gone = [] {
    int p[2];
    if (pipe(p) == 0) {
      ::close(p[0]);
      dup2(p[1], STDOUT_FILENO);
    }
  };
  const auto closed = [] { ::close(STDOUT_FILENO); };
  for (const std::function<void()>& setup :
       {std::function<void()>(full), std::function<void()>(gone), std::function<void()>(closed)}) {
    std::filesystem::remove(dir / "WELCOME.OUT");
    Result r = start_tolvek(dir.path(), {"/I:WELCOME.INP", "/O:WELCOME.OUT"}, setup).wait();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "WELCOME.OUT"), "hi CALLER ONE\r\n");
    r = start_tolvek(dir.path(), {"/I:MISSING.INP", "/O:WELCOME.OUT"}, setup).wait();
    EXPECT_EQ(r.exit_code, 4);
  }
}

// A list line that names the list itself as its output: the rest of the list is read as the run
// found it, even when the new screen is longer and holds text that looks like list lines.
TEST_F(LiveBoardTest, ListFileRewrittenByItsOwnLine) {
  std::string screen;
  for (int i = 0; i < 2000; ++i) screen += "/I:EVIL.INP /O:EVIL.OUT %NAME%\n";
  write_file(dir / "BIG.INP", screen);
  write_file(dir / "EVIL.INP", "never run\n");
  write_file(dir / "A.INP", "a for %NAME%\n");
  write_file(dir / "LIST.TXT", "/I:BIG.INP /O:LIST.TXT\n/I:A.INP /O:A.OUT\n");
  const Result r = run_tolvek(dir.path(), {"@LIST.TXT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner());
  EXPECT_EQ(read_file(dir / "A.OUT"), "a for CALLER ONE\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "EVIL.OUT"));
  EXPECT_EQ(read_file(dir / "LIST.TXT").size(),
            2000 * std::string("/I:EVIL.INP /O:EVIL.OUT CALLER ONE\r\n").size());
}

// A list-file line has a limit: past it, the line is an error in the list file, and memory
// stays small even for a list that never ends.
TEST_F(LiveBoardTest, EndlessListLines) {
  write_file(dir / "LONG.TXT", "/I:A.INP " + std::string(100000, 'x') + "\n");
  write_file(dir / "NOOUT.TXT", "/I:A.INP /O:" + std::string(100000, 'x') + "\n");
  struct Case {
    const char* list;
    const char* message;
  };
  const Case cases[] = {
      {"@/dev/zero", "* Error in listfile /dev/zero (can't determine inputfile).\n\n"},
      {"@LONG.TXT", "* Error in listfile LONG.TXT (can't determine outputfile).\n\n"},
      {"@NOOUT.TXT", "* Error in listfile NOOUT.TXT (can't determine outputfile).\n\n"},
  };
  for (const Case& c : cases) {
    const Result r = run_tolvek(dir.path(), {c.list});
    EXPECT_EQ(r.exit_code, 3) << c.list;
    EXPECT_EQ(r.out, banner() + c.message);
    EXPECT_EQ(r.err, "");
  }
  // A list read to its end would take gigabytes; 64 MiB leaves room for sanitizer builds.
  EXPECT_LT(children_peak_kib(), 64 * 1024);
}

}  // namespace
}  // namespace tolvek::e2e

namespace tolvek::e2e {
namespace {

// Names longer than Windows' classic limit of 260 characters work as they do on Linux.
TEST(LongNames, TemplateAndOutputPastTheClassicLimit) {
  TempDir dir;
  write_board(dir.path(), kBoard);
  std::string deep;
  for (int i = 0; i < 30; ++i) deep += "directory" + std::to_string(10 + i) + "/";
  ASSERT_GT(deep.size(), 300u);
  write_file(dir / (deep + "WELCOME.INP"), "hi %NAME%\n");
  write_file(dir / (deep + "WELCOME.OUT"), "old\r\n");
  Result r = run_tolvek(dir.path(), {"/I:" + deep + "WELCOME.INP", "/O:" + deep + "WELCOME.OUT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / (deep + "WELCOME.OUT")), "hi CALLER ONE\r\n");
  r = run_tolvek(dir.path(), {"/I:" + deep + "WELCOME.INP", "/O:" + deep + "NEW.OUT"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(read_file(dir / (deep + "NEW.OUT")), "hi CALLER ONE\r\n");
  // Outputs whose full path is just short of the classic limit, while the temporary name made
  // beside them is past it (as Windows spells the path: a drive, then the directory).
  for (const std::size_t full : {235u, 240u, 247u}) {
    const std::size_t taken = 2 + dir.path().string().size() + 1 + 4;
    const std::string name = std::string(full - taken, 'O') + ".OUT";
    for (const bool exists : {false, true}) {
      if (exists) write_file(dir / name, "old\r\n");
      r = run_tolvek(dir.path(), {"/I:" + deep + "WELCOME.INP", "/O:" + name});
      EXPECT_EQ(r.exit_code, 0) << full << r.out;
      EXPECT_EQ(read_file(dir / name), "hi CALLER ONE\r\n") << full;
      std::filesystem::remove(dir / name);
    }
  }
}

}  // namespace
}  // namespace tolvek::e2e

namespace tolvek::e2e {
namespace {

// A caller who signs up with macros for a name and a city sees them as typed: never the
// board's new-user password.
TEST(CallerText, ShownAsTyped) {
  TempDir dir;
  write_board(dir.path(), R"(
[config]
newuserpw = SECRET
[user 1]
name = %SYSOPNAME%
city = %NUP%
zipcode = %
realname = X %NUP
note = %SL%
sl = 12
[chain]
usernum = 1
)");
  write_file(dir / "TOLVEK.INP", "%NAME% of %CITY%\n%REALNAME%%ZIP%\n%NOTE% %NUP%\n");
  const Result r = run_tolvek(dir.path(), {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "%SYSOPNAME% of %NUP%\r\nX %NUP%\r\n12 SECRET\r\n");
}

}  // namespace
}  // namespace tolvek::e2e
