#include "platform/disk.h"

#include <cstdlib>
#include <string>

namespace tolvek {

const char* drive_setting(int drive) {
  const std::string var = std::string("TOLVEK_DRIVE_") + static_cast<char>('C' + drive - 1);
  return std::getenv(var.c_str());
}

}  // namespace tolvek
