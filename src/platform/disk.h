// Free space of the drives C: to F:, asked afresh for every free-space macro found.
#pragma once

#include <cstdint>

namespace tolvek {

class FileSystem;

class DiskSpace {
 public:
  virtual ~DiskSpace() = default;
  // drive: 1 for C:, 2 for D:, 3 for E:, 4 for F:. An unmapped or unreadable drive has 0.
  virtual std::uint64_t free_bytes(int drive) = 0;
};

// The platform's drives (see the README for how C: to F: are mapped): drive X is the directory
// that TOLVEK_DRIVE_X names in the environment `files` reads, or else the platform's own drive X.
class SystemDisks final : public DiskSpace {
 public:
  explicit SystemDisks(FileSystem& files) : files_(files) {}
  std::uint64_t free_bytes(int drive) override;

 private:
  FileSystem& files_;
};

}  // namespace tolvek
