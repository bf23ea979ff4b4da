// Files as the program uses them: opened by name for reading or for writing, read and written
// as bytes. The platform files supply the real ones; tests supply files in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Reads up to n bytes; 0 at the end of the file or on a read error.
  virtual std::size_t read(char* buf, std::size_t n) = 0;
  virtual std::optional<std::uint64_t> size() = 0;
  virtual bool seek(std::uint64_t offset) = 0;
  // Bytes [offset, offset + n) of the file, fewer at its end, as a view that stays valid until
  // the next call; empty where the file cannot be mapped (then read() is the way).
  virtual std::string_view map(std::uint64_t offset, std::size_t n) {
    (void)offset, (void)n;
    return {};
  }
};

class WriteFile {
 public:
  virtual ~WriteFile() = default;
  // Writes all n bytes; false when they could not all be written.
  virtual bool write(const char* data, std::size_t n) = 0;
  // False when the file could not be closed cleanly (data not written after all).
  virtual bool close() = 0;
  // Appends n bytes of `in`, from `offset` on, without passing them through this program where
  // the system can copy them itself. Returns how many were copied; the caller writes the rest.
  virtual std::size_t copy_from(ReadFile& in, std::uint64_t offset, std::size_t n) {
    (void)in, (void)offset, (void)n;
    return 0;
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr when the file cannot be opened: missing, a directory, or not readable.
  virtual std::unique_ptr<ReadFile> open_read(const std::string& name) = 0;
  // Creates the file or empties it. nullptr when it cannot be opened, or when it is the same file
  // as `source` (which must then stay untouched).
  virtual std::unique_ptr<WriteFile> open_write(const std::string& name,
                                                const ReadFile* source) = 0;
  // The value of an environment variable, if set; the process's own environment by default.
  virtual std::optional<std::string> env(const char* name);
};

FileSystem& system_files();

}  // namespace tolvek
