// tolvek as a chain of the real WWIV 5 host, with a scripted caller logging on by telnet: what
// the caller receives is checked in the transcript, not only that the call went through.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/harness.h"
#include "tools/whole_file.h"

namespace tolvek::e2e {
namespace {

const std::filesystem::path kHost = std::filesystem::path(TOLVEK_FIXTURES) / "../wwiv-host";

struct Caller {
  std::string user = "ADA LOVELACE";
  std::string password = "Z6ZPLF";
  std::string syspw;  // the sysop is asked the system password too
  int node = 1;
};

class WwivHostTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path board;

  void SetUp() override {
    if (kUnderWine) GTEST_SKIP() << "the host runs the Linux program";
    if (!std::filesystem::exists(kHost / "caller.py")) GTEST_SKIP() << "no host at " << kHost;
    if (run("/usr/bin/env", dir.path(), {"python3", "-c", ""}).exit_code != 0)
      GTEST_SKIP() << "python3 is not installed";
    if (run((kHost / "bin/bbs").string(), dir.path(), {"-V"}).exit_code == 127)
      GTEST_SKIP() << "the host's runtime libraries are not installed (see its README)";
    use_board("board");
  }

  // A fresh copy of the host's board, with tolvek in it, as the board of the next calls.
  void use_board(const std::string& name) {
    board = dir / name;
    std::filesystem::copy(kHost / "board", board, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(kTolvekProgram, board / "tolvek");
    // As the host's installer leaves a board: its configuration in config.json alone.
    std::filesystem::remove(board / "config.dat");
  }

  // What a call that runs `chain` gave: the caller's exit code and message, whether the
  // chain's output was marked, and the bytes the caller received between the chain's start and
  // its end, without the CRs and NULs the host's pump adds.
  struct Call {
    int exit_code = 0;
    std::string err;
    bool marked = false;
    std::string seen;
  };
  Call call_once(const std::string& chain, const std::string& mode, const Caller& who = {}) {
    const std::string name = "node" + std::to_string(who.node);
    std::vector<std::string> args = {"python3",      (kHost / "caller.py").string(),
                                     "--board",      board.string(),
                                     "--chain",      chain,
                                     "--exec-mode",  mode,
                                     "--user",       who.user,
                                     "--password",   who.password,
                                     "--node",       std::to_string(who.node),
                                     "--transcript", (dir / (name + ".bin")).string(),
                                     "--marks",      (dir / (name + ".json")).string()};
    if (!who.syspw.empty()) args.insert(args.end(), {"--syspw", who.syspw});
    const Result r = run("/usr/bin/env", dir.path(), args);
    Call c;
    c.exit_code = r.exit_code;
    c.err = r.err;
    if (r.exit_code != 0) {
      // What the host logged of the call, for the failure's message.
      const std::string log =
          read_whole_file(board / "logs" / ("caller." + name + ".log")).value_or("");
      c.err += "bbs output: " + log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    }
    const std::string transcript = read_whole_file(dir / (name + ".bin")).value_or("");
    const auto marks = nlohmann::json::parse(read_whole_file(dir / (name + ".json")).value_or("{}"),
                                             nullptr, false);
    if (marks.is_discarded() || !marks.contains("chain_output")) return c;
    const auto begin = marks["chain_output"][0].get<std::size_t>();
    const auto end = marks["chain_output"][1].get<std::size_t>();
    c.marked = true;
    c.seen = transcript.substr(begin, end - begin);
    std::erase(c.seen, '\r');
    std::erase(c.seen, '\0');
    return c;
  }
  std::string call(const std::string& chain, const std::string& mode, const Caller& who = {}) {
    const Call c = call_once(chain, mode, who);
    EXPECT_EQ(c.exit_code, 0) << c.err;
    return c.seen;
  }
};

// A screen of numbered lines with the caller's name on each.
std::string numbered_screen(int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i)
    t += "line " + std::to_string(10000 + i) + " for %NAME% at SL %SL%\n";
  return t;
}

// How many of the screen's lines arrived, in order and whole, for `name` at `sl`.
int lines_seen(const std::string& seen, const std::string& name, int sl, int lines) {
  std::size_t from = 0;
  int n = 0;
  for (; n < lines; ++n) {
    const std::string line = "line " + std::to_string(10000 + n) + " for " + name + " at SL " +
                             std::to_string(sl) + "\n";
    from = seen.find(line, from);
    if (from == std::string::npos) break;
    from += line.size();
  }
  return n;
}

constexpr const char* kStdioChain = "./tolvek /C:%1 /I:gfiles/welcome.inp /O:-";

// WWIV's STDIO mode: the chain's standard output reaches the caller through the host's pump,
// which drops what it has not read when the chain ends; tolvek waits for it.
TEST_F(WwivHostTest, StdioChainShowsEveryLine) {
  write_file(board / "gfiles/welcome.inp", numbered_screen(2000));
  const std::string seen = call(kStdioChain, "STDIO");
  EXPECT_EQ(lines_seen(seen, "ADA LOVELACE", 10, 2000), 2000);
  EXPECT_EQ(seen.find("Tolvek v"), std::string::npos) << "the banner is not part of the screen";
}

// A one-line screen is the one that was lost whole before.
TEST_F(WwivHostTest, StdioChainShowsAOneLineScreen) {
  write_file(board / "gfiles/welcome.inp", "Welcome to %SYSTEMNAME%, %PNAME%!\n");
  const std::string seen = call(kStdioChain, "STDIO");
  EXPECT_NE(seen.find("Welcome to Tolvek Test Board, Ada Lovelace!\n"), std::string::npos) << seen;
}

// WWIV's DOOR32 mode: the chain writes the caller's socket itself.
TEST_F(WwivHostTest, Door32ChainToTheSocket) {
  write_file(board / "gfiles/welcome.inp", numbered_screen(2000));
  const std::string seen = call("./tolvek /C:%1 /I:gfiles/welcome.inp /O:- >&%H", "DOOR32");
  EXPECT_EQ(lines_seen(seen, "ADA LOVELACE", 10, 2000), 2000);
}

// Two callers on two nodes at once, in both exec modes: each sees their own screen, whole. Two
// bbs processes on one board, on a loaded machine, now and then lose a call before the chain's
// end (the host came back to its chains menu without running it): such a pair is called once
// more.
TEST_F(WwivHostTest, TwoCallersAtOnce) {
  for (const char* mode : {"STDIO", "DOOR32"}) {
    Call ada, grimsby;
    for (int attempt = 0; attempt < 2; ++attempt) {
      // A board of its own for each pair: the host may still be closing the last calls' nodes.
      use_board(std::string("board-") + mode + std::to_string(attempt));
      write_file(board / "gfiles/welcome.inp", numbered_screen(500));
      const std::string chain = std::string(kStdioChain) + (mode[0] == 'D' ? " >&%H" : "");
      std::thread other([&] {
        grimsby = call_once(chain, mode, {"GRIMSBY", "SYSPASS", "SYSOP", 2});
      });
      ada = call_once(chain, mode);
      other.join();
      const bool lost =
          (ada.exit_code != 0 && !ada.marked) || (grimsby.exit_code != 0 && !grimsby.marked);
      if (!lost) break;
      std::cerr << mode << ": the host lost a call; once more. " << ada.err << grimsby.err << "\n";
    }
    EXPECT_EQ(ada.exit_code, 0) << mode << ada.err;
    EXPECT_EQ(grimsby.exit_code, 0) << mode << grimsby.err;
    EXPECT_EQ(lines_seen(ada.seen, "ADA LOVELACE", 10, 500), 500) << mode;
    EXPECT_EQ(lines_seen(grimsby.seen, "GRIMSBY", 255, 500), 500) << mode;
    EXPECT_EQ(ada.seen.find("GRIMSBY"), std::string::npos) << mode;
    EXPECT_EQ(grimsby.seen.find("ADA LOVELACE"), std::string::npos) << mode;
  }
}

// A run that fails shows the caller why, and no earlier caller's screen.
TEST_F(WwivHostTest, FailureReachesTheCaller) {
  write_file(board / "gfiles/welcome.out", "line for SOMEONE ELSE\r\n");
  const std::string seen = call("./tolvek /C:%1 /I:gfiles/missing.inp /O:-", "STDIO");
  EXPECT_NE(seen.find("* Couldn't open gfiles/missing.inp.\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("SOMEONE ELSE"), std::string::npos);
}

}  // namespace
}  // namespace tolvek::e2e
