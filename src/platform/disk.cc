/*
 * Turns a drive number into a directory and asks the platform for the free space there.
 */
#include "platform/disk.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"

namespace tolvek {

std::uint64_t SystemDisks::free_bytes(int drive) {
  if (drive < 1 || drive > 4) return 0;
  const std::string var = std::string("TOLVEK_DRIVE_") + static_cast<char>('C' + drive - 1);
  const std::optional<std::string> set = files_.env(var.c_str());
  // A variable that is set but empty still wins over the default, giving 0.
  const std::string dir = set ? *set : default_drive_directory(drive);
  return dir.empty() ? 0 : free_bytes_in(dir);
}

}  // namespace tolvek
