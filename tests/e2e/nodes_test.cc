// Several nodes writing one output at once, as boards that share a screen between nodes do: on
// POSIX systems and on Windows (these tests run under Wine too), every run ends well and the
// output is one run's whole screen.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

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
  write_file(dir / "SCREEN.OUT", "the previous screen\r\n");
  for (int round = 0; round < 3; ++round) {
    std::vector<Running> runs;
    for (int node = 1; node <= 8; ++node)
      runs.push_back(
          start_tolvek(dir.path(), {"/I:NODE" + std::to_string(node) + ".INP", "/O:SCREEN.OUT"}));
    for (Running& run : runs) {
      const Result r = run.wait();
      EXPECT_EQ(r.exit_code, 0) << r.out;
    }
    const std::string shown = read_file(dir / "SCREEN.OUT");
    EXPECT_NE(std::find(screens.begin(), screens.end(), shown), screens.end())
        << "not one node's whole screen: " << shown.size() << " bytes";
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tolvek-"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace tolvek::e2e
