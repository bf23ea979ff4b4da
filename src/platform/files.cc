#include "platform/files.h"

#include <cstdlib>

namespace tolvek {

std::optional<std::string> FileSystem::env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace tolvek
