// In-memory stand-ins for the clock, the disks and the file system.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/sink.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/files.h"

namespace tolvek {

class FakeClock : public Clock {
 public:
  TimerReading reading;
  CalendarDate day{1994, 7, 4};
  int timer_reads = 0;
  TimerReading read_timer() override {
    ++timer_reads;
    return reading;
  }
  CalendarDate today() override { return day; }
};

class FakeDisks : public DiskSpace {
 public:
  std::array<std::uint64_t, 5> bytes{};  // by drive number, 1 for C:
  std::vector<int> queries;
  std::uint64_t free_bytes(int drive) override {
    queries.push_back(drive);
    return bytes.at(static_cast<std::size_t>(drive));
  }
};

// Files by name. An output replaces its entry in `files` when it is closed, and not when it is
// dropped unclosed or its close fails; `fail_writes` makes every write fail.
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> environment;
  std::vector<std::string> opened;  // every name asked for, in order
  bool fail_writes = false;
  bool fail_close = false;                         // closing fails, and the entry stays as it was
  std::size_t read_chunk = 1 << 20;                // the most a read of an opened file hands out
  std::map<std::string, std::size_t> read_errors;  // a file's reads fail from this byte on

  std::unique_ptr<ReadFile> open_read(const std::string& name) override;
  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override;
  // Standard output lands in files["<stdout>"].
  std::unique_ptr<WriteFile> open_standard_output() override;
  std::optional<std::string> env(const char* name) override;
  // Names are absolute under "/board".
  std::string absolute(const std::string& name) override;
};

// A sink that tells values apart and keeps what it is handed in `marked`, each value bracketed:
// "[50]", typed text "{JOHN SMITH}"; closing it appends "<closed>".
class MarkingSink final : public Sink {
 public:
  explicit MarkingSink(std::string& marked, ToldValues told = ToldValues::all)
      : Sink(told), marked_(marked) {}
  bool write(std::string_view text, std::span<const ValueSpan> values) override;
  bool close() override {
    marked_ += "<closed>";
    return true;
  }

 private:
  std::string& marked_;
};

// A ReadFile over a string, handing out at most `chunk` bytes a read.
std::unique_ptr<ReadFile> memory_file(std::string content, std::size_t chunk = 1 << 20);

}  // namespace tolvek
