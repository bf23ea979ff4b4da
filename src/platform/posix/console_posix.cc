#include <unistd.h>

#include <cerrno>

#include "driver/run.h"

namespace tolvek {

namespace {
class StandardOutput final : public Console {
 public:
  void write(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere left to report it
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};
}  // namespace

Console& standard_output() {
  static StandardOutput out;
  return out;
}

}  // namespace tolvek
