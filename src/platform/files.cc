#include "platform/files.h"

#include <algorithm>
#include <cstdlib>

#include "platform/platform.h"

namespace tolvek {

// WWIV 5 pumps a STDIO chain's pseudo-terminal to the caller a byte a turn and drops what it
// has not read once the chain has ended, and the chain's side cannot see how much that is. At
// most a terminal's buffer (some 12 KB) is still in flight; the host takes in some 70 KB a
// second on a quiet machine; the wait allows for a sixth of that speed (a busy board, two
// nodes pumping at once), and never more than two seconds.
void wait_for_the_terminal(std::size_t written) {
  constexpr double kTerminalBuffer = 16 * 1024, kBytesPerSecond = 12 * 1024;
  const double in_flight = std::min(static_cast<double>(written), kTerminalBuffer);
  pause_for(std::min(2.0, 0.1 + in_flight / kBytesPerSecond));
}

namespace {
// Standard output as an output file; on a terminal, closing waits for the host to read it.
class StandardOutputFile final : public WriteFile {
 public:
  bool write(const char* data, std::size_t n) override {
    written_ += n;
    while (n > 0) {
      const long w = write_standard_output(data, n);
      if (w <= 0) return false;
      data += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool close() override {
    if (written_ > 0 && is_terminal(1)) wait_for_the_terminal(written_);
    return true;
  }

 private:
  std::size_t written_ = 0;
};
}  // namespace

std::unique_ptr<WriteFile> standard_output_file() {
  prepare_standard_output();
  return std::make_unique<StandardOutputFile>();
}

std::optional<std::string> FileSystem::env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace tolvek
