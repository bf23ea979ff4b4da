// Drive X (C to F) is the real drive X:, or the volume of the directory that TOLVEK_DRIVE_X
// names. The free bytes are those the caller may use.
#include <windows.h>

#include <string>

#include "platform/disk.h"

namespace tolvek {

namespace {
class SystemDisks final : public DiskSpace {
 public:
  std::uint64_t free_bytes(int drive) override {
    if (drive < 1 || drive > 4) return 0;
    const char* dir = drive_setting(drive);
    const std::string root =
        dir ? std::string(dir) : std::string(1, static_cast<char>('C' + drive - 1)) + ":\\";
    if (root.empty()) return 0;
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
  }
};
}  // namespace

DiskSpace& system_disks() {
  static SystemDisks disks;
  return disks;
}

}  // namespace tolvek
