#include "host/read_data.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "tools/board_text.h"

namespace tolvek {
namespace {

std::string bytes_of(const Record& r) {
  return {reinterpret_cast<const char*>(r.bytes().data()), r.bytes().size()};
}

class ReadDataTest : public ::testing::Test {
 protected:
  MemoryFileSystem fs;
  Board board;
  void SetUp() override {
    ASSERT_FALSE(parse_board(R"(
[config]
datadir = DATA\
[user 0]
name = SYSOP
[user 2]
name = CALLER
sl = 20
)",
                             "t", board));
    fs.files["CHAIN.TXT"] = "2\n";
    fs.files["CONFIG.DAT"] = bytes_of(board.syscfg);
    fs.files["DATA\\STATUS.DAT"] = std::string(151, '\0');
    fs.files["DATA\\USER.LST"] = user_list_image(board);
  }
  Failure load(HostData& host, std::optional<std::string> handoff = std::nullopt) {
    Expected<HostData> read = read_data(handoff, fs);
    if (!read) return read.error();
    host = std::move(*read);
    return {};
  }
};

TEST_F(ReadDataTest, LoadsTheCaller) {
  HostData host;
  ASSERT_FALSE(load(host));
  EXPECT_EQ(host.usernum, 2);
  EXPECT_EQ(host.thisuser.text(field(kUserrec, "name")), "CALLER");
  EXPECT_EQ(fs.opened, (std::vector<std::string>{"CHAIN.TXT", "CONFIG.DAT", "DATA\\STATUS.DAT",
                                                 "DATA\\USER.LST"}));
}

TEST_F(ReadDataTest, FailuresInOrder) {
  struct Case {
    const char* remove;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"DATA\\USER.LST", 3, "* Error opening DATA\\USER.LST.\n\n"},
      {"DATA\\STATUS.DAT", 2, "* Error opening DATA\\STATUS.DAT.\n\n"},
      {"CONFIG.DAT", 2, "* Error opening CONFIG.DAT.\n\n"},
      {"CHAIN.TXT", 1, "* Error opening CHAIN.TXT.\n\n"},
  };
  for (const Case& c : cases) {
    fs.files.erase(c.remove);
    HostData host;
    const Failure f = load(host);
    EXPECT_EQ(f.code, c.code) << c.remove;
    EXPECT_EQ(f.message, c.message) << c.remove;
  }
}

// A host file that cannot be read gives that file's message and code, never a record of zeros.
TEST_F(ReadDataTest, ReadErrorsAreFilesThatCannotBeOpened) {
  const std::pair<const char*, int> cases[] = {
      {"CHAIN.TXT", 1}, {"CONFIG.DAT", 2}, {"DATA\\STATUS.DAT", 2}, {"DATA\\USER.LST", 3}};
  for (const auto& [file, code] : cases) {
    fs.read_errors = {{file, 0}};
    HostData host;
    const Failure f = load(host);
    EXPECT_EQ(f.code, code) << file;
    EXPECT_EQ(f.message, "* Error opening " + std::string(file) + ".\n\n");
  }
}

TEST_F(ReadDataTest, InstanceHasNoFallback) {
  fs.environment["WWIV_INSTANCE"] = "3";
  HostData host;
  const Failure f = load(host);
  EXPECT_EQ(f.code, 1);
  EXPECT_EQ(f.message, "* Error opening CHAIN.003.\n\n");
  fs.files["elsewhere/chain.txt"] = "0\n";
  EXPECT_FALSE(load(host, "elsewhere/chain.txt"));
  EXPECT_EQ(host.thisuser.text(field(kUserrec, "name")), "SYSOP");
  EXPECT_EQ(load(host, "").message, "* Error opening .\n\n");
}

TEST_F(ReadDataTest, UserNumberAgainstTheRecordCount) {
  struct Case {
    const char* chain;
    std::int64_t reclen;
    std::size_t file_size;
    int code;
  };
  const Case cases[] = {
      {"9", 1024, 10240, 0}, {"10", 1024, 10240, 3}, {"9", 1024, 10300, 0},  {"10", 1024, 10300, 3},
      {"0", 1024, 1000, 3},  {"0", 1024, 0, 3},      {"-1", 1024, 10240, 3}, {"0", 0, 10240, 3},
      {"0", -1, 10240, 3},   {"1", 512, 1024, 0},    {"1", 1025, 2050, 0},   {"0", 32767, 32767, 0},
      {"0", 512, 1536, 0},  // short records with more after the caller's
  };
  for (const Case& c : cases) {
    fs.files["CHAIN.TXT"] = std::string(c.chain) + "\n";
    board.syscfg.set_number(field(kConfigrec, "userreclen"), static_cast<std::uint64_t>(c.reclen));
    fs.files["CONFIG.DAT"] = bytes_of(board.syscfg);
    std::string users(c.file_size, '\0');
    for (std::size_t i = 0; i < c.file_size; ++i)
      users[i] = static_cast<char>(i / (c.reclen > 0 ? c.reclen : 1) + 'A');
    fs.files["DATA\\USER.LST"] = users;
    HostData host;
    const Failure f = load(host);
    EXPECT_EQ(f.code, c.code) << c.chain << " " << c.reclen << " " << c.file_size;
    if (c.code == 3) {
      EXPECT_EQ(f.message, "* USER.LST file is corrupted.\n\n");
    }
    if (c.code != 0) continue;
    // Record n starts at n * userreclen; bytes beyond it or beyond 1024 stay zero.
    const auto bytes = host.thisuser.bytes();
    const std::size_t n = static_cast<std::size_t>(std::stoi(c.chain));
    const std::size_t filled = std::min<std::size_t>(static_cast<std::size_t>(c.reclen), 1024);
    EXPECT_EQ(bytes[0], static_cast<std::uint8_t>('A' + n));
    EXPECT_EQ(bytes[filled - 1], static_cast<std::uint8_t>('A' + n));
    if (filled < 1024) {
      EXPECT_EQ(bytes[filled], 0);
    }
  }
}

TEST_F(ReadDataTest, NewUserPasswordBehindThe5xHeader) {
  for (const bool header : {false, true}) {
    std::string cfg = bytes_of(board.syscfg);
    cfg.replace(0, 5, std::string("WWIV\0", 5));
    cfg.replace(5374, 7, std::string("NUPASS\0", 7));
    cfg += std::string(568, '\0');  // 6228 bytes, as 5.x hosts write it
    if (header) cfg.replace(12, 4, std::string("\x54\x18\0\0", 4));
    fs.files["CONFIG.DAT"] = cfg;
    HostData host;
    ASSERT_FALSE(load(host));
    EXPECT_EQ(host.syscfg.text(*host.newuserpw), header ? "NUPASS" : "WWIV");
  }
}

TEST(ReadData, JoinDir) {
  EXPECT_EQ(join_dir("", "USER.LST"), "USER.LST");
  EXPECT_EQ(join_dir("C:\\BBS\\DATA\\", "USER.LST"), "C:\\BBS\\DATA\\USER.LST");
  EXPECT_EQ(join_dir("data/", "USER.LST"), "data/USER.LST");
  EXPECT_EQ(join_dir("data", "USER.LST"), "data/USER.LST");
}

TEST(ReadData, Wwiv5Header) {
  Record cfg(kConfigrec);
  cfg.set_text(field(kConfigrec, "newuserpw"), "WWIV");
  EXPECT_FALSE(has_wwiv5_header(cfg, 5660));
  cfg.bytes()[12] = 0x54;  // 6228
  cfg.bytes()[13] = 0x18;
  EXPECT_TRUE(has_wwiv5_header(cfg, 6228));
  EXPECT_FALSE(has_wwiv5_header(cfg, 5660));
  cfg.bytes()[4] = 'X';
  EXPECT_FALSE(has_wwiv5_header(cfg, 6228));
}

}  // namespace
}  // namespace tolvek
