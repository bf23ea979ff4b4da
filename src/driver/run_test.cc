#include "driver/run.h"

#include <gtest/gtest.h>

#include <new>

#include "fakes.h"

namespace tolvek {
namespace {

class Captured : public Console {
 public:
  std::string text;
  void write(std::string_view t) override { text += t; }
};

// Running out of memory anywhere ends the run with a message and its own exit code.
TEST(Run, OutOfMemoryIsReported) {
  struct Exhausted : MemoryFileSystem {
    std::unique_ptr<ReadFile> open_read(const std::string&) override { throw std::bad_alloc(); }
  } fs;
  FakeClock clock;
  FakeDisks disks;
  Captured console, errors;
  const std::string_view args[] = {"tolvek"};
  EXPECT_EQ(run(args, fs, clock, disks, console, errors), 7);
  EXPECT_EQ(console.text, std::string(kBanner) + "* Out of memory.\r\n");
}

}  // namespace
}  // namespace tolvek
