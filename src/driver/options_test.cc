/*
 * Feeds short argument lists to scan_options and checks the Options that come back, defaults and
 * overrides included.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvek {
namespace {

// Puts a program path at index 0, which the scan skips, so a test's own first argument has index
// 1.
Options scan(std::vector<std::string_view> args) {
  args.insert(args.begin(), "/data/bbs/tolvek");
  return scan_options(args);
}

TEST(Options, Defaults) {
  const Options o = scan({});
  EXPECT_EQ(o.infn, "TOLVEK.INP");
  EXPECT_EQ(o.outfn, "TOLVEK.OUT");
  EXPECT_FALSE(o.makedls);
  EXPECT_EQ(o.uselist, 0u);
  EXPECT_FALSE(o.handoff);
  EXPECT_FALSE(o.help);
}

TEST(Options, ScanOrderAndLastOneWins) {
  Options o = scan({"/i:A.TXT", "/O:B.TXT", "/I:C.TXT"});
  EXPECT_EQ(o.infn, "C.TXT");
  EXPECT_EQ(o.outfn, "B.TXT");
  o = scan({"-I:", "-o:x y"});
  EXPECT_EQ(o.infn, "");
  EXPECT_EQ(o.outfn, "x y");
  // "@B" is the second argument, hence 2 below. "/I" is too short for an option that needs a
  // colon, and "I:X" lacks the slash or dash, so infn keeps its default.
  o = scan({"@A", "@B", "FOO", "/X", "--help", "/I", "I:X"});
  EXPECT_EQ(o.uselist, 2u);
  EXPECT_EQ(o.listfile, "B");
  EXPECT_EQ(o.infn, "TOLVEK.INP");
  EXPECT_FALSE(scan({"@"}).listfile.size());
  EXPECT_EQ(scan({"@"}).uselist, 1u);
}

TEST(Options, UploadDownloadAndHelp) {
  EXPECT_TRUE(scan({"/d"}).makedls);
  EXPECT_TRUE(scan({"-DOWNLOAD"}).makedls);
  EXPECT_TRUE(scan({"/DX"}).makedls);
  // "/I:X" stands before "/?" and is kept; "/O:Y" and "/D" follow it and are not scanned.
  const Options h = scan({"/I:X", "/?", "/O:Y", "/D"});
  EXPECT_TRUE(h.help);
  EXPECT_EQ(h.infn, "X");
  EXPECT_EQ(h.outfn, "TOLVEK.OUT");
  EXPECT_FALSE(h.makedls);
  EXPECT_TRUE(scan({"-?x"}).help);
  EXPECT_FALSE(scan({"?"}).help);
}

TEST(Options, HandoffFile) {
  EXPECT_EQ(scan({"/C:e/2/temp/chain.txt"}).handoff, "e/2/temp/chain.txt");
  EXPECT_EQ(scan({"-c:A", "/C:B"}).handoff, "B");
  EXPECT_EQ(scan({"/C:"}).handoff, "");
  EXPECT_FALSE(scan({"/C"}).handoff);
}

}  // namespace
}  // namespace tolvek
