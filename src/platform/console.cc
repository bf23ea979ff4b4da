#include "platform/console.h"

#include "platform/platform.h"

namespace tolvek {

namespace {
class StandardStream final : public Console {
 public:
  explicit StandardStream(long (*write_some)(const char*, std::size_t)) : write_some_(write_some) {
    prepare_standard_output();
  }
  void write(std::string_view text) override {
    while (!text.empty()) {
      const long n = write_some_(text.data(), text.size());
      if (n <= 0) return;  // nowhere left to report it
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  long (*write_some_)(const char*, std::size_t);
};
}  // namespace

Console& standard_output() {
  static StandardStream out(write_standard_output);
  return out;
}

Console& standard_error() {
  static StandardStream err(write_standard_error);
  return err;
}

}  // namespace tolvek
