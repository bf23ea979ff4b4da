// Files as the program uses them: opened by name for reading or for writing, read and written
// as bytes. The platform files supply the real ones; tests supply files in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tolvek {

// What tells one file from another on the system: a device and a file number on it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Reads up to n bytes: how many, 0 only at the end of the file; nullopt on a read error.
  virtual std::optional<std::size_t> read(char* buf, std::size_t n) = 0;
  virtual std::optional<std::uint64_t> size() = 0;
  virtual bool seek(std::uint64_t offset) = 0;
  // The file's identity, where the system has one for it.
  virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
};

// An output being written. A regular file is written under a temporary name beside it and put
// in the output's place only by a successful close(): until then, and whenever writing fails,
// the previous output stays as it was. Other outputs (devices, pipes) are written directly.
class WriteFile {
 public:
  // Dropping a file that was not closed successfully discards what was written to it.
  virtual ~WriteFile() = default;
  // Writes all n bytes; false when they could not all be written.
  virtual bool write(const char* data, std::size_t n) = 0;
  // Finishes the output: true only when every byte written is now in the output's place.
  virtual bool close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr when the file cannot be opened: missing, a directory, or not readable.
  virtual std::unique_ptr<ReadFile> open_read(const std::string& name) = 0;
  // A host file (the hand-off file, CONFIG.DAT, config.json, STATUS.DAT, USER.LST): as
  // open_read, but only a regular file. A FIFO, device, socket or directory is refused as a
  // missing file is, without waiting for a writer.
  virtual std::unique_ptr<ReadFile> open_host_file(const std::string& name) {
    return open_read(name);
  }
  // Starts an output. nullptr when it cannot be made, or when it is the same file as `source`
  // (which must then stay untouched).
  virtual std::unique_ptr<WriteFile> open_write(const std::string& name,
                                                const ReadFile* source) = 0;
  // Standard output as an output file: written as it comes, never renamed or closed.
  virtual std::unique_ptr<WriteFile> open_standard_output() = 0;
  // The value of an environment variable, if set; the process's own environment by default.
  virtual std::optional<std::string> env(const char* name);
  // A name made absolute against the current directory (the board's main directory).
  virtual std::string absolute(const std::string& name) = 0;
  // An existing file's name as it stands on the disk, where names are found without regard to
  // letter case ("E/1/TEMP/CHAIN.TXT" for e/1/temp/chain.txt); the name itself otherwise.
  virtual std::string found_name(const std::string& name) { return name; }
};

FileSystem& system_files();

}  // namespace tolvek
