// A whole file read into memory, for the tools and the tests: descriptions, documents, corpora.
#pragma once

#include <filesystem>
#include <string>

#include "base/exit_status.h"

namespace tolvek {

// The file's bytes; when it cannot be read, the system's reason ("No such file or directory").
Expected<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tolvek
