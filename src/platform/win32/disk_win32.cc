// Drive X is the real drive X:.
#include <windows.h>

#include "platform/platform.h"

namespace tolvek {

std::string default_drive_directory(int drive) {
  return std::string(1, static_cast<char>('C' + drive - 1)) + ":\\";
}

std::uint64_t free_bytes_in(const std::string& dir) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExA(dir.c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

}  // namespace tolvek
