// A board written by the real WWIV 5 host on Linux: lower-case names, directory texts without
// a separator, the 5.x header of config.dat, and the hand-off file in the node's directory.
#include <gtest/gtest.h>

#include <ctime>

#include "e2e/harness.h"
#include "expand/macros.h"

namespace tolvek::e2e {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(TOLVEK_FIXTURES) / "wwiv5-board";

// A fixture board copied to work on, its files writable (the fixtures may be read-only).
void copy_fixture(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  for (const auto& e : std::filesystem::recursive_directory_iterator(to)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

class Wwiv5Test : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (!std::filesystem::exists(kFixture / "config.dat"))
      GTEST_SKIP() << "no fixture at " << kFixture;
    copy_fixture(kFixture, dir.path());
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

namespace tolvek::e2e {
namespace {

const std::filesystem::path kFixture59 = std::filesystem::path(TOLVEK_FIXTURES) / "wwiv59-board";

// The board of WWIV 5.9, with both config.json and the config.dat its configuration program
// wrote from it.
class Wwiv59Test : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    if (!std::filesystem::exists(kFixture59 / "config.json"))
      GTEST_SKIP() << "no fixture at " << kFixture59;
    copy_fixture(kFixture59, dir.path());
    std::string all;
    for (const Macro& m : kMacros) {
      if (m.source == Source::time || m.source == Source::date || m.source == Source::disk)
        continue;
      all += "[" + std::string(m.keyword()) + "]" + std::string(m.name) + "\n";
    }
    write_file(dir / "all.inp", all);
  }
  // As the host starts the chain on node 2.
  Result run_chain(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/C:e/2/temp/chain.txt"};
    all.insert(all.end(), args.begin(), args.end());
    return run_tolvek(dir.path(), all, {{"WWIV_INSTANCE", "2"}});
  }
};

// Every macro shows the same bytes from config.json alone as from config.dat.
TEST_F(Wwiv59Test, ConfigJsonGivesWhatConfigDatGives) {
  Result r = run_chain({"/I:all.inp", "/O:from-dat.out"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::filesystem::remove(dir / "config.dat");
  r = run_chain({"/I:all.inp", "/O:from-json.out"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, banner());
  const std::string json = read_file(dir / "from-json.out");
  EXPECT_EQ(json, read_file(dir / "from-dat.out"));
  const std::string tempdir = kUnderWine ? "" : (dir.path() / "e/2/temp/").string();
  for (const std::string line :
       {"[SYSTEMNAME]Tolvek Test Board\r\n", "[SYSOPNAME]Grim Sysop\r\n",
        "[SYSTEMPHONE]555-123-4567\r\n", "[NUP]NUPASS\r\n", "[GFILESDIR]gfiles\r\n",
        "[DATADIR]data\r\n", "[MSGSDIR]msgs/\r\n", "[DLOADSDIR]dloads\r\n",
        "[NAME]ADA LOVELACE\r\n", "[SYSTEMWWIV#]0\r\n", "[REQ_RATIO]0.000\r\n", "[GOLD]12\r\n",
        "[ULK]70000\r\n"}) {
    EXPECT_NE(json.find(line), std::string::npos) << line;
  }
  if (!kUnderWine) {
    EXPECT_NE(json.find("[TEMPDIR]" + tempdir + "\r\n"), std::string::npos) << json;
  }
  // Born 12/10/85: 41 from 10 December 2026 to 9 December 2027, by the local date.
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  const int age =
      t->tm_year - 85 - ((t->tm_mon + 1 < 12 || (t->tm_mon + 1 == 12 && t->tm_mday < 10)) ? 1 : 0);
  EXPECT_NE(json.find("[AGE]" + std::to_string(age) + "\r\n"), std::string::npos) << json;
}

// Without WWIV_INSTANCE, %TEMPDIR% is the directory of the /C: hand-off file as it was found
// on the disk, whatever the letter case it was named in.
TEST_F(Wwiv59Test, TempdirAsTheHandoffFileWasFound) {
  if (kUnderWine) GTEST_SKIP() << "Windows names its directories in any letter case";
  write_file(dir / "t.inp", "[%TEMPDIR%]\n");
  const Result r = run_tolvek(dir.path(), {"-c:E/2/TEMP/CHAIN.TXT", "/I:t.inp", "/O:-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "[" + (dir.path() / "e/2/temp/").string() + "]\r\n");
}

// tolvek-preview on a WWIV 5 board from elsewhere: the template as the board names it, the
// node's hand-off file found as the host writes it (--node, 1 by default). With nobody on the
// node (no hand-off file there), the caller is --user (1) of USER.LST at --speed (KB), on that
// node; the tools read the board alike.
TEST_F(Wwiv59Test, PreviewFindsTheNodesHandoffFile) {
  write_file(dir / "gfiles/x.inp", "[%NAME%][%CURSPEED%][%TEMPDIR%]\n");
  TempDir elsewhere;
  const std::string board = dir.path().string();
  const auto node_dir = [&](const char* n) {
    return kUnderWine ? std::string() : (dir.path() / "e" / n / "temp/").string();
  };
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--node", "2"}, 0, "[ADA LOVELACE][38400][" + node_dir("2") + "]\n", ""},
      {{"--node", "2", "--speed", "KB"}, 0, "[ADA LOVELACE][KB][" + node_dir("2") + "]\n", ""},
      {{}, 0, "[GRIMSBY][KB][" + node_dir("1") + "]\n", ""},
      {{"--user", "2", "--node", "3", "--speed", "33600"},
       0,
       "[ADA LOVELACE][33600][" + node_dir("3") + "]\n",
       ""},
      {{"--user", "99"}, 1, "", "tolvek-preview: " + board + ": no user 99 in USER.LST\n"},
      {{"--chain", "e/1/temp/chain.txt"},
       2,
       "",
       "tolvek-preview: " + board + ": Error opening e/1/temp/chain.txt.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--dir", board};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("gfiles/x.inp");
    const Result r = run(tool("tolvek-preview"), elsewhere.path(), args);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    if (kUnderWine) continue;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  const Result r =
      run(tool("tolvek-lint"), elsewhere.path(), {"--dir", board, "--width", "20", "gfiles/x.inp"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("wide when expanded"), std::string::npos) << r.err;
}

// A config.json that is not JSON, or lacks what the run needs, is a configuration that cannot
// be opened.
TEST_F(Wwiv59Test, BrokenConfigJson) {
  std::filesystem::remove(dir / "config.dat");
  const std::string good = read_file(dir / "config.json");
  std::string no_datadir = good;
  no_datadir.erase(no_datadir.find("\"datadir\""), std::string("\"datadir\": \"data\",").size());
  for (const std::string& text :
       {good.substr(0, good.size() / 2), std::string("[]"), no_datadir, std::string()}) {
    write_file(dir / "config.json", text);
    const Result r = run_chain({"/I:all.inp", "/O:x.out"});
    EXPECT_EQ(r.exit_code, 2) << text.substr(0, 40);
    EXPECT_EQ(r.out, banner() + "* Error opening CONFIG.DAT.\n\n");
  }
  // The preview, not bound by the chain's messages, says what is wrong.
  struct Case {
    std::string text, why;
  };
  const Case cases[] = {
      {no_datadir, "config.json: [json.exception.out_of_range.403] key 'datadir' not found"},
      {"{", "config.json: [json.exception.parse_error.101] parse error at line 1, column 2"},
  };
  for (const Case& c : cases) {
    write_file(dir / "config.json", c.text);
    write_file(dir / "t.inp", "x\n");
    const Result r = run(tool("tolvek-preview"), dir.path(),
                         {"--dir", ".", "--chain", "e/2/temp/chain.txt", "t.inp"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.starts_with("tolvek-preview: .: " + c.why)) << r.err;
  }
}

// The screen on standard output: no banner, nothing written anywhere, messages on standard
// error.
TEST_F(Wwiv59Test, ScreenOnStandardOutput) {
  write_file(dir / "gfiles/welcome.inp", "Hi %PNAME%, SL %SL%\n");
  Result r = run_chain({"/I:gfiles/welcome.inp", "/O:-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Hi Ada Lovelace, SL 10\r\n");
  EXPECT_EQ(r.err, "");
  r = run_chain({"/I:gfiles/missing.inp", "/O:-"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "* Couldn't open gfiles/missing.inp.\r\n");
}

// The host's own language on the board the host wrote: the time left from the hand-off file's
// line 16 as the chain starts, the node from WWIV_INSTANCE; with nobody on line, tolvek-preview
// gives the caller's whole time for the call from sl.json.
TEST_F(Wwiv59Test, HostLanguageFromTheBoardsFiles) {
  write_file(dir / "lang.inp", "|@N SL |@S: |@% min left, |@o on, node |{bbs.node}\n");
  const Result r = run_chain({"/A", "/I:lang.inp", "/O:-"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "ADA LOVELACE SL 10: 9 min left, 11 on, node 2\r\n");  // 598 seconds
  const Result preview =
      run(tool("tolvek-preview"), dir.path(), {"--dir", ".", "--user", "2", "lang.inp"});
  EXPECT_EQ(preview.exit_code, 0) << preview.err;
  EXPECT_EQ(preview.out, "ADA LOVELACE SL 10: 10 min left, 11 on, node 1\n");
}

}  // namespace
}  // namespace tolvek::e2e
