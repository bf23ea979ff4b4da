#include "expand/macros.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tolvek {
namespace {

TEST(Macros, ListOrderAndDriveGroups) {
  EXPECT_EQ(kMacros[0].name, "%TIME%");
  EXPECT_EQ(kMacros[27].name, "%RATIO%");
  EXPECT_EQ(kMacros[28].name, "%CURSPEED%");
  EXPECT_EQ(kMacros[41].name, "%AGE%");
  EXPECT_EQ(kMacros[64].name, "%DATE1%");
  EXPECT_EQ(kMacros[84].name, "%NET_BIAS%");
  EXPECT_EQ(drive_group_start(4), kMacroCount);
  for (std::size_t g = 0; g < kDrivePrechecks.size(); ++g) {
    for (std::size_t i = drive_group_start(g); i < drive_group_start(g + 1); ++i) {
      EXPECT_TRUE(kMacros[i].name.substr(1).starts_with(kDrivePrechecks[g])) << kMacros[i].name;
    }
  }
}

TEST(Macros, FuzzDictionaryListsEveryName) {
  std::ifstream dict(TOLVEK_SOURCE_DIR "/fuzz/macros.dict");
  ASSERT_TRUE(dict) << "fuzz/macros.dict";
  std::string line, names;
  while (std::getline(dict, line)) {
    if (line.empty() || line[0] == '#') continue;
    names += line.substr(line.find('"')) + "\n";
  }
  std::string want;
  for (const Macro& m : kMacros) want += "\"" + std::string(m.name) + "\"\n";
  EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace tolvek
