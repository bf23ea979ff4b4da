/*
 * Compares the generated macro reference with the committed document, then spot-checks entries in
 * both formats; both tests take their example values from the sample board.
 */
#include "tools/macro_reference.h"

#include <gtest/gtest.h>

#include "tools/board_text.h"
#include "tools/whole_file.h"

namespace tolvek {
namespace {

std::string slurp(const std::string& path) {
  // An unreadable file reads as empty, so a missing MACROS.md.in shows up below as a marker that
  // is not found.
  return read_whole_file(path).value_or("");
}

HostData sample_board() {
  Board board;
  EXPECT_FALSE(
      parse_board(slurp(TOLVEK_SOURCE_DIR "/examples/board/board.txt"), "board.txt", board));
  return host_data(board);
}

// docs/MACROS.md is written from the macro table; when the table changes, run
// `cmake --build build --target macro-reference`.
TEST(MacroReference, CommittedReferenceIsUpToDate) {
  std::string doc = slurp(TOLVEK_SOURCE_DIR "/docs/MACROS.md.in");
  const std::size_t at = doc.find("@MACROS@\n");
  ASSERT_NE(at, std::string::npos);
  // The 9 characters are the marker and its newline; the table's last row brings a newline of its
  // own.
  doc.replace(at, 9, macro_reference(sample_board(), ReferenceFormat::markdown));
  EXPECT_EQ(slurp(TOLVEK_SOURCE_DIR "/docs/MACROS.md"), doc);
}

TEST(MacroReference, EveryMacroInListOrder) {
  const std::string md = macro_reference(sample_board(), ReferenceFormat::markdown);
  EXPECT_NE(md.find("| 1 | `%TIME%` |"), std::string::npos);
  EXPECT_NE(
      md.find(
          "| 36 | `%NUP%` | new-user password | CONFIG.DAT newuserpw | text | 20 | `SEAGULL` |"),
      std::string::npos);
  EXPECT_NE(md.find("| 101 | `%F_FREE_MB%` |"), std::string::npos);
  const std::string roff = macro_reference(sample_board(), ReferenceFormat::roff);
  EXPECT_NE(roff.find(".TP\n.BR %C_FREE_MB% \" (89)\"\n"), std::string::npos);
  // The example drive C: has 223305728 bytes free, which is 212.96 MB of 1048576 bytes, rounded to
  // 213.
  EXPECT_NE(roff.find("for example \\fB213\\fP."), std::string::npos);
}

}  // namespace
}  // namespace tolvek
