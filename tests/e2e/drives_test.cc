// The free-space macros against real directories.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "e2e/harness.h"

namespace tolvek::e2e {
namespace {

TEST(Drives, MappingThroughTheEnvironment) {
  TempDir dir;
  write_board(dir.path(), "[user 0]\n");
  write_file(dir / "TOLVEK.INP",
             "%D_FREE_B% %D_FREE_K% %D_FREE_MBD% %D_FREE_MB%\n"
             "%E_FREE_B% %F_FREE_MB%\n"
             "%C_FREE_MB%\n");
  // D: points nowhere, E: is set but empty, F: is unmapped; C: is the board's own directory.
  ASSERT_EQ(run_tolvek(dir.path(), {},
                       {{"TOLVEK_DRIVE_D", (dir / "nowhere").string()}, {"TOLVEK_DRIVE_E", ""}})
                .exit_code,
            0);
  const std::string out = read_file(dir / "TOLVEK.OUT");
  ASSERT_TRUE(out.starts_with("0 0 0.00 0\r\n0 0\r\n")) << out;
  struct statvfs st {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &st), 0);
  const double mb = static_cast<double>(st.f_bavail) * st.f_frsize / 1048576.0;
  const double shown = std::stod(out.substr(out.rfind('\n', out.size() - 3) + 1));
  EXPECT_NEAR(shown, mb, mb * 0.01 + 2) << out;
}

TEST(Drives, LowerCaseGroupNeedsItsCapitalText) {
  TempDir dir;
  write_board(dir.path(), "[user 0]\n");
  write_file(dir / "TOLVEK.INP", "%c_free_b%\n%d_free_b% D_FREE_\n");
  ASSERT_EQ(run_tolvek(dir.path(), {}).exit_code, 0);
  EXPECT_EQ(read_file(dir / "TOLVEK.OUT"), "%c_free_b%\r\n0 D_FREE_\r\n");
}

}  // namespace
}  // namespace tolvek::e2e
