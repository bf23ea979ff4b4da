// tolvek as a chain of the real WWIV 5 host, with a scripted caller logging on by telnet: what
// the caller receives is checked in the transcript, not only that the call went through.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/harness.h"
#include "e2e/terminal.h"
#include "host/records.h"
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
  // its end, without the CRs and NULs the host's pump adds; and the whole transcript with the
  // ranges of the chain's output and of the host's own display of `show_file`.
  struct Call {
    int exit_code = 0;
    std::string err;
    bool marked = false;
    std::string seen;
    std::string transcript;
    std::size_t chain[2] = {0, 0}, view[2] = {0, 0};
  };
  Call call_once(const std::string& chain, const std::string& mode, const Caller& who = {},
                 const std::string& show_file = {}) {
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
    if (!show_file.empty()) args.insert(args.end(), {"--show-file", show_file});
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
    c.transcript = read_whole_file(dir / (name + ".bin")).value_or("");
    const auto marks = nlohmann::json::parse(read_whole_file(dir / (name + ".json")).value_or("{}"),
                                             nullptr, false);
    if (marks.is_discarded() || !marks.contains("chain_output")) return c;
    for (int i : {0, 1}) {
      c.chain[i] = marks["chain_output"][i].get<std::size_t>();
      if (marks.contains("view_output")) c.view[i] = marks["view_output"][i].get<std::size_t>();
    }
    c.marked = true;
    c.seen = c.transcript.substr(c.chain[0], c.chain[1] - c.chain[0]);
    std::erase(c.seen, '\r');
    std::erase(c.seen, '\0');
    return c;
  }
  std::string call(const std::string& chain, const std::string& mode, const Caller& who = {}) {
    const Call c = call_once(chain, mode, who);
    EXPECT_EQ(c.exit_code, 0) << c.err;
    return c.seen;
  }

  // A call whose chain shows gfiles/welcome.inp with /A, after the host's own display of the
  // same text expanded without /A (gfiles/welcome.out): the oracle beside the chain.
  Call call_beside_the_host(const std::string& mode) {
    const std::string chain =
        std::string("./tolvek /C:%1 /I:gfiles/welcome.inp /O:gfiles/welcome.out >/dev/null; ") +
        "./tolvek /C:%1 /A /I:gfiles/welcome.inp /O:-" + (mode[0] == 'D' ? " >&%H 2>&1" : "");
    return call_once(chain, mode, {}, "gfiles/welcome.out");
  }

  // Changes the record of ADA LOVELACE, user 2, in the board's user list.
  template <typename Change>
  void change_user(Change change) {
    const std::filesystem::path list = board / "data/user.lst";
    std::string image = read_whole_file(list).value_or("");
    ASSERT_GE(image.size(), 3 * 1024u);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data()) + 2 * 1024;
    Record user(kUserrec, std::span(bytes, 1024));
    change(user);
    std::memcpy(image.data() + 2 * 1024, user.bytes().data(), 1024);
    write_file(list, image);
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

// A one-line screen is the one that was lost whole before. The chain pauses after it, as README
// asks ("Pause after: Yes"): without the pause the host clears the screen at once.
TEST_F(WwivHostTest, StdioChainShowsAOneLineScreen) {
  write_file(board / "gfiles/welcome.inp", "Welcome to %SYSTEMNAME%, %PNAME%!\n");
  const std::string seen = call(kStdioChain, "STDIO");
  EXPECT_NE(seen.find("Welcome to Tolvek Test Board, Ada Lovelace!\n"), std::string::npos) << seen;
  const auto chains = nlohmann::json::parse(read_file(board / "data/chains.json"));
  EXPECT_TRUE(chains["chains"][0]["pause"].get<bool>());
}

// The screen at logon, as README sets it up: the host's logon event, run in STDIO mode
// (wwiv.ini's LOGON_CMD and SPAWNOPT[LOGON]), shows it before the caller reaches the menus.
TEST_F(WwivHostTest, LogonEventShowsTheScreen) {
  write_file(board / "gfiles/logon.inp", "Good to see you again, %PNAME%.\n");
  std::string ini = read_file(board / "wwiv.ini");
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{";LOGON_CMD",
                                            "LOGON_CMD = ./tolvek /C:%1 /A "
                                            "/I:gfiles/logon.inp /O:-"},
        {";SPAWNOPT[LOGON]", "SPAWNOPT[LOGON] = STDIO"}}) {
    const std::size_t at = ini.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << key;
    ini.replace(at + 1, ini.find('\n', at + 1) - at - 1, value);
  }
  write_file(board / "wwiv.ini", ini);
  write_file(board / "gfiles/welcome.inp", "the chain\n");
  const Call c = call_once(kStdioChain, "STDIO");
  ASSERT_EQ(c.exit_code, 0) << c.err;
  const std::size_t at = c.transcript.find("Good to see you again, Ada Lovelace.");
  EXPECT_NE(at, std::string::npos);
  EXPECT_LT(at, c.chain[0]);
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

// A screen in WWIV colour codes looks the same to the caller through the /A chain as through
// the host's own display of the same text, character by character and colour by colour: for a
// caller with the host's default colours, one with colours of their own and one without ANSI,
// in both exec modes. The host's display is the oracle; the bytes may differ.
TEST_F(WwivHostTest, ColourCodesAsTheHostShowsThem) {
  const char* const screen =
      "|#1Welcome|#0 to |#2%SYSTEMNAME%|#0, \x03"
      "1%NAME%\x03"
      "0 SL %SL%!\n"
      "|12Red |10green |17on blue|16 |#3colour 3|#0 plain\n"
      "\x1b[1;33mown yellow\x1b[0m then \x03"
      "5five\x03"
      "0\n"
      "|14Yellow |19on cyan\n"
      "carried|16|07 back\n";
  struct Case {
    const char* name;
    const char* mode;
    void (*change)(Record&);
    std::uint8_t welcome;  // the attribute of "Welcome": the caller's colour 1
  };
  const Case cases[] = {
      {"default", "STDIO", nullptr, 0x0B},
      {"own", "STDIO",
       [](Record& u) {
         const std::uint8_t own[10] = {0x1E, 0x4F, 0x0A, 0x2C, 0x70, 0x05, 0x09, 0x0D, 0x06, 0x71};
         for (std::size_t i = 0; i < 10; ++i) u.set_number(field(kUserrec, "colors"), own[i], i);
       },
       0x4F},
      {"no-ansi", "STDIO",
       [](Record& u) {
         const Field& f = field(kUserrec, "sysstatus");
         u.set_number(f, u.unsigned_value(f) & ~1u);
       },
       0x07},
      {"door32", "DOOR32", nullptr, 0x0B},
  };
  for (const Case& c : cases) {
    use_board(std::string("board-") + c.name);
    write_file(board / "gfiles/welcome.inp", screen);
    if (c.change) change_user(c.change);
    const Call call = call_beside_the_host(c.mode);
    ASSERT_EQ(call.exit_code, 0) << c.name << call.err;
    ASSERT_NE(call.view[1], 0u) << c.name;
    const std::vector<ShownLine> by_chain = shown(call.transcript, call.chain[0], call.chain[1]);
    const std::vector<ShownLine> by_host = shown(call.transcript, call.view[0], call.view[1]);
    ASSERT_EQ(by_chain.size(), 5u) << c.name << call.seen;
    EXPECT_EQ(text_of(by_chain[0]), "Welcome to Tolvek Test Board, ADA LOVELACE SL 10!") << c.name;
    EXPECT_EQ(by_chain[0][0].attribute, c.welcome) << c.name;
    EXPECT_EQ(by_chain.size(), by_host.size()) << c.name;
    for (std::size_t i = 0; i < by_chain.size() && i < by_host.size(); ++i)
      EXPECT_EQ(by_chain[i], by_host[i])
          << c.name << " line " << i + 1 << ": " << text_of(by_chain[i]);
    if (c.welcome == 0x07) {
      // Without ANSI the only escape sequences are the template's own.
      std::string seen = call.seen;
      for (const char* own : {"\x1b[1;33m", "\x1b[0m"})
        seen.erase(seen.find(own), std::strlen(own));
      EXPECT_EQ(seen.find('\x1b'), std::string::npos) << seen;
    }
  }
}

// The host's own language in a /A screen shows as the host's display of the same file shows
// it, character by character and colour by colour: every family of |@ codes (and the 0x0F way
// of writing them), the expressions, the template's own SGR mixed with codes, the cursor codes;
// for two callers with different records in STDIO and once in DOOR32. What only the host knows
// shows nothing; the clock and the time left agree within the call's minute.
TEST_F(WwivHostTest, HostLanguageAsTheHostShowsIt) {
  const std::string language =
      "N[|@N] S[|@S] C[|@C] B[|@B] g[|@g] A[|@A] X[|@X] &[|@&]\n"
      "#[|@#] $[|@$] /[|@/] ~[|@~] *[|@*] -[|@-] a[|@a] b[|@b] c[|@c] D[|@D]\n"
      "d[|@d] E[|@E] e[|@e] F[|@F] f[|@f] G[|@G] I[|@I] i[|@i] K[|@K] k[|@k]\n"
      "L[|@L] l[|@l] M[|@M] m[|@m] n[|@n] O[|@O] P[|@P]\n"
      "p[|@p] R[|@R] r[|@r] s[|@s] T[|@T] U[|@U]\n"
      "Y[|@Y] y[|@y] Z[|@Z]\n"
      "\x0f\x0fN \x0fxS |{user.name} |{bbs.name} |{bbs.node}\n"
      "[|{user.city, \"<12\"}] [|{user.sl, \"0>5\"}] |{user.ansistr} |{user.screenwidth}\n"
      "|{if \"user.sl >= 50\", \"|#1high |@S\", \"|#2low |@S\"} |{yesno \"user.sl > 5\"} "
      "|{if \"user.age < 200\", \"young\", \"old\"} [|{yesno \"user.sl > 500\", \"<5\"}]\n"
      "|{random \"same\", \"same\"} |{spin \"spun\", 3}|#0 |{rainbow \"rainbow\"} |{user.ar}\n"
      "|#1abc \x1b[0m def |#1ghi \x1b[44m|#0x \x1b[1;33mY|#0z %NAME% |#5five\n"
      "t[|@t] %[|@%] o[|@o]\n"
      "H[|@W|@@|@:|@;|@J|@j|@u|{pausescr}]\n"
      "=[|{if \"7 * 6 == 42\", \"42\", \"n\"}] "
      "[|{if \"100000 * 100000 / 10 == 141006540\", \"w32\", \"n\"}] "
      "[|{if \"100000 * 100000 / 100000 == 100000\", \"wide\", \"narrow\"}] "
      "[|{if \"65536 * 65536 == 0\", \"zero\", \"nz\"}] "
      "[|{if \"46341 * 46341 < 0\", \"neg\", \"pos\"}]\n"
      "[|{if \"9999999999 == 2147483647\", \"held\", \"n\"}] "
      "[|{if \"4294967296 == 2147483647\", \"held\", \"n\"}] "
      "[|{if \"0 == 99999999999999999999\", \"zero\", \"n\"}] "
      "[|{if \"9223372036854775808 != 0\", \"nz\", \"zero\"}]\n";
  const std::string cursor =
      "top line\n|[2J|[5;3Hat five|[2Cright|[B|[3Ddown\n|[10;7Hplaced|[K\nend\n";
  struct Case {
    const char* name;
    const char* mode;
    void (*change)(Record&);
  };
  const Case cases[] = {
      {"ada", "STDIO", nullptr},
      {"other", "STDIO",
       [](Record& u) {
         const std::uint8_t own[10] = {0x1E, 0x4F, 0x0A, 0x2C, 0x70, 0x05, 0x09, 0x0D, 0x06, 0x71};
         for (std::size_t i = 0; i < 10; ++i) u.set_number(field(kUserrec, "colors"), own[i], i);
         u.set_text(field(kUserrec, "city"), "Paris");
         u.set_number(field(kUserrec, "month"), 3);
         u.set_number(field(kUserrec, "day"), 7);
         u.set_number(field(kUserrec, "year"), 71);
         u.set_float(field(kUserrec, "gold"), 250.5f);
         u.set_number(field(kUserrec, "sl"), 60);
       }},
      {"door32", "DOOR32", nullptr},
  };
  for (const Case& c : cases) {
    for (const std::string* screen : {&language, &cursor}) {
      if (screen == &cursor && c.change) continue;
      use_board(std::string("board-language-") + c.name + (screen == &cursor ? "-cursor" : ""));
      write_file(board / "gfiles/welcome.inp", *screen);
      if (c.change) change_user(c.change);
      const Call call = call_beside_the_host(c.mode);
      ASSERT_EQ(call.exit_code, 0) << c.name << call.err;
      ASSERT_NE(call.view[1], 0u) << c.name;
      const std::vector<ShownLine> by_chain = shown(call.transcript, call.chain[0], call.chain[1]);
      const std::vector<ShownLine> by_host = shown(call.transcript, call.view[0], call.view[1]);
      ASSERT_EQ(by_chain.size(), by_host.size()) << c.name << call.seen;
      for (std::size_t i = 0; i < by_chain.size(); ++i) {
        const std::string chain_text = text_of(by_chain[i]);
        if (chain_text.starts_with("t[")) {
          // The clock and the time left, read at the chain's start and at the display.
          const auto numbers = [](const std::string& t) {
            std::vector<int> n;
            for (std::size_t at = 0; (at = t.find_first_of("0123456789", at)) != t.npos;)
              n.push_back(std::stoi(t.substr(at))), at = t.find_first_not_of("0123456789", at);
            return n;
          };
          const std::vector<int> a = numbers(chain_text), b = numbers(text_of(by_host[i]));
          ASSERT_EQ(a.size(), 5u) << chain_text;
          ASSERT_EQ(b.size(), 5u) << text_of(by_host[i]);
          EXPECT_LE(std::abs((a[0] * 3600 + a[1] * 60 + a[2]) - (b[0] * 3600 + b[1] * 60 + b[2])),
                    60)
              << chain_text << " | " << text_of(by_host[i]);
          EXPECT_LE(std::abs(a[3] - b[3]), 1) << chain_text << " | " << text_of(by_host[i]);
          EXPECT_LE(std::abs(a[4] - b[4]), 1) << chain_text << " | " << text_of(by_host[i]);
        } else if (chain_text.starts_with("H[")) {
          EXPECT_EQ(chain_text, "H[]") << c.name;  // what only the host knows
        } else {
          EXPECT_EQ(by_chain[i], by_host[i])
              << c.name << " line " << i + 1 << ": " << chain_text << " | " << text_of(by_host[i]);
        }
      }
      if (screen == &language) {
        ASSERT_EQ(by_chain.size(), 15u) << c.name << call.seen;
        EXPECT_EQ(text_of(by_chain[0]).substr(0, 18), "N[ADA LOVELACE] S[") << c.name;
        EXPECT_EQ(text_of(by_chain[6]).substr(0, 48), "ADA LOVELACE " +
                                                          std::string(c.change ? "60" : "10") +
                                                          " ADA LOVELACE Tolvek Test Board 1")
            << c.name;
      } else {
        EXPECT_EQ(text_of(by_chain[0]).find("top line"), std::string::npos);  // cleared
      }
    }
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
