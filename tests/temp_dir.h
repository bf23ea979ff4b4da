// A fresh directory for a test, removed again with everything in it, and files in it.
#pragma once

#include <filesystem>
#include <string_view>

namespace tolvek {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes a file, making its directories; throws when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// A file's bytes, or "<missing>".
std::string read_file(const std::filesystem::path& path);

}  // namespace tolvek
