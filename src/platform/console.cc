#include "platform/console.h"

#include "platform/platform.h"

namespace tolvek {

namespace {
class StandardOutput final : public Console {
 public:
  StandardOutput() { prepare_standard_output(); }
  void write(std::string_view text) override {
    while (!text.empty()) {
      const long n = write_standard_output(text.data(), text.size());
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
