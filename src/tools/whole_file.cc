#include "tools/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvek {

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::string* reason) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (reason) *reason = std::strerror(EISDIR);
    return std::nullopt;
  }
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) {
    if (reason) *reason = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    if (reason) *reason = std::strerror(error);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace tolvek
