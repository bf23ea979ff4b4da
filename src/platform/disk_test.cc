#include "platform/disk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes.h"

namespace tolvek {
namespace {

// The drives are mapped by the environment the file system reads: D: to F: are unmapped on
// their own, so D: has space only through the file system's TOLVEK_DRIVE_D.
TEST(SystemDisks, DrivesMappedThroughTheFileSystemsEnvironment) {
  MemoryFileSystem fs;
  fs.environment["TOLVEK_DRIVE_D"] = std::filesystem::temp_directory_path().string();
  fs.environment["TOLVEK_DRIVE_E"] = "";
  fs.environment["TOLVEK_DRIVE_F"] =
      (std::filesystem::temp_directory_path() / "nowhere" / "x").string();
  SystemDisks disks(fs);
  EXPECT_GT(disks.free_bytes(2), 0u);
  EXPECT_EQ(disks.free_bytes(3), 0u);
  EXPECT_EQ(disks.free_bytes(4), 0u);
  EXPECT_EQ(disks.free_bytes(0), 0u);
  EXPECT_EQ(disks.free_bytes(5), 0u);
}

}  // namespace
}  // namespace tolvek
