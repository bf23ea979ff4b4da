/*
 * Pins chosen positions in the macro list, then checks that the drive groups' prefixes, the byte
 * finder's name bytes and the fuzz dictionary agree with it.
 */
#include "expand/macros.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/find_bytes.h"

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
      // substr(1) skips the opening '%', so the precheck is compared with the name's own first
      // letters.
      EXPECT_TRUE(kMacros[i].name.substr(1).starts_with(kDrivePrechecks[g])) << kMacros[i].name;
    }
  }
}

// The byte finder's name bytes are the keywords' bytes: scans may find a keyword's end with it.
TEST(Macros, KeywordBytesAreTheNameBytes) {
  // An int counter, since a char could never reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(keyword_byte(static_cast<char>(c)), name_byte(static_cast<char>(c))) << c;
}

TEST(Macros, FuzzDictionaryListsEveryName) {
  std::ifstream dict(TOLVEK_SOURCE_DIR "/fuzz/macros.dict");
  ASSERT_TRUE(dict) << "fuzz/macros.dict";
  std::string line, names;
  while (std::getline(dict, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Anything before the first quote is dropped; a line without one makes substr throw.
    names += line.substr(line.find('"')) + "\n";
  }
  std::string want;
  for (const Macro& m : kMacros) want += "\"" + std::string(m.name) + "\"\n";
  // One comparison covers spelling, order, omissions and duplicates.
  EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace tolvek
