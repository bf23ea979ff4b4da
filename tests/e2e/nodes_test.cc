// Several nodes writing one output at once, as boards that share a screen between nodes do: on
// POSIX systems and on Windows (these tests run under Wine too), every run ends well and the
// output is one run's whole screen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "e2e/harness.h"
#include "tools/whole_file.h"

namespace tolvek::e2e {
namespace {

// A reader polls the output all the while, as the host showing it to a caller would: it is there
// at every read, and the previous screen or one node's whole one. Nothing is left beside it (no
// temporary file, no backup of the old screen).
TEST(Nodes, EightWritersOfOneOutput) {
  TempDir dir;
  write_board(dir.path(), "[user 1]\nname = CALLER\n[chain]\nusernum = 1\n");
  std::vector<std::string> screens;
  for (int node = 1; node <= 8; ++node) {
    std::string tmpl, screen;
    for (int i = 0; i < 3000; ++i) {
      tmpl += "node " + std::to_string(node) + " line " + std::to_string(i) + " for %NAME%\n";
      screen += "node " + std::to_string(node) + " line " + std::to_string(i) + " for CALLER\r\n";
    }
    write_file(dir / ("NODE" + std::to_string(node) + ".INP"), tmpl);
    screens.push_back(screen);
  }
  const std::string previous = "the previous screen\r\n";
  write_file(dir / "SCREEN.OUT", previous);
  for (int round = 0; round < 3; ++round) {
    std::atomic<bool> done{false};
    int reads = 0, missing = 0, mixed = 0;
    std::thread reader([&] {
      while (!done) {
        const Expected<std::string> got = read_whole_file(dir / "SCREEN.OUT");
        ++reads;
        if (!got) {
          ++missing;
        } else if (*got != previous &&
                   std::find(screens.begin(), screens.end(), *got) == screens.end()) {
          ++mixed;
        }
      }
    });
    std::vector<Running> runs;
    for (int node = 1; node <= 8; ++node)
      runs.push_back(
          start_tolvek(dir.path(), {"/I:NODE" + std::to_string(node) + ".INP", "/O:SCREEN.OUT"}));
    for (Running& run : runs) {
      const Result r = run.wait();
      EXPECT_EQ(r.exit_code, 0) << r.out;
    }
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(missing, 0) << "of " << reads << " reads";
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    const std::string shown = read_file(dir / "SCREEN.OUT");
    EXPECT_NE(std::find(screens.begin(), screens.end(), shown), screens.end())
        << "not one node's whole screen: " << shown.size() << " bytes";
  }
  std::vector<std::string> expected = {"SCREEN.OUT", "CHAIN.TXT", "CONFIG.DAT", "STATUS.DAT",
                                       "USER.LST"};
  for (int node = 1; node <= 8; ++node) expected.push_back("NODE" + std::to_string(node) + ".INP");
  EXPECT_EQ(strays(dir.path(), expected), std::vector<std::string>{});
}

}  // namespace
}  // namespace tolvek::e2e
