/*
 * Gives a test its own directory on the real disk and removes it when the object goes. Failing to
 * create it or to write a file throws, while clean-up ignores its errors.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/whole_file.h"

namespace tolvek {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the path is kept only after the call.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tolvek-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error code overloads keep file system errors from throwing out of the destructor, which
  // would end the program.
  std::error_code ec;
  // Directories made read-only by a test must be writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Done before the iterator steps on, since that step is what enters the directory.
    if (it->is_directory(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The walk yields only what lies below the root, so the root gets its permissions here.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  return read_whole_file(path).value_or("<missing>");
}

}  // namespace tolvek
