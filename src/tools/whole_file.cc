/*
 * Reads a file in binary chunks into one string, and turns an open or read error into a Failure
 * with the system's message.
 */
#include "tools/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvek {

Expected<std::string> read_whole_file(const std::filesystem::path& path) {
  const auto failure = [](int error) { return Failure{kToolTrouble, std::strerror(error)}; };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return failure(EISDIR);
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) return failure(errno);
  std::string bytes;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  // errno is saved before fclose, which may overwrite it.
  const int error = errno;
  std::fclose(f);
  if (failed) return failure(error);
  return bytes;
}

}  // namespace tolvek
