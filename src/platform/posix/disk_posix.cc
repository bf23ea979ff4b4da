// Drive X (C to F) is the directory named by TOLVEK_DRIVE_X; without it C: is the current
// directory and D: to F: are unmapped. The free bytes are those an unprivileged user may use.
#include <sys/statvfs.h>

#include "platform/disk.h"

namespace tolvek {

namespace {
class SystemDisks final : public DiskSpace {
 public:
  std::uint64_t free_bytes(int drive) override {
    if (drive < 1 || drive > 4) return 0;
    const char* dir = drive_setting(drive);
    if (dir == nullptr && drive == 1) dir = ".";
    if (dir == nullptr || *dir == '\0') return 0;
    struct statvfs st {};
    if (statvfs(dir, &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }
};
}  // namespace

DiskSpace& system_disks() {
  static SystemDisks disks;
  return disks;
}

}  // namespace tolvek
