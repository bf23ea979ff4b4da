// A whole file read into memory, for the tools and the tests: descriptions, documents, corpora.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolvek {

// The file's bytes; nullopt when it cannot be read, with the system's reason in `reason`.
std::optional<std::string> read_whole_file(const std::filesystem::path& path,
                                           std::string* reason = nullptr);

}  // namespace tolvek
