// Without TOLVEK_DRIVE_C, drive C: is the current directory (the board's main directory);
// D: to F: are unmapped.
#include <sys/statvfs.h>

#include "platform/platform.h"

namespace tolvek {

std::string default_drive_directory(int drive) {
  return drive == 1 ? "." : "";
}

std::uint64_t free_bytes_in(const std::string& dir) {
  struct statvfs st {};
  if (statvfs(dir.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

}  // namespace tolvek
