#include "platform/disk.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace tolvek {

namespace {
// Drive X is the directory that TOLVEK_DRIVE_X names, or else the platform's own drive X.
class SystemDisks final : public DiskSpace {
 public:
  std::uint64_t free_bytes(int drive) override {
    if (drive < 1 || drive > 4) return 0;
    const std::string var = std::string("TOLVEK_DRIVE_") + static_cast<char>('C' + drive - 1);
    const char* set = std::getenv(var.c_str());
    const std::string dir = set ? set : default_drive_directory(drive);
    return dir.empty() ? 0 : free_bytes_in(dir);
  }
};
}  // namespace

DiskSpace& system_disks() {
  static SystemDisks disks;
  return disks;
}

}  // namespace tolvek
