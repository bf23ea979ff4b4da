#include "platform/console.h"

#include "platform/platform.h"

namespace tolvek {

namespace {
// Standard output or error. Standard error on a terminal is the caller's screen of a WWIV 5
// STDIO chain whose screen goes to standard output: a message waits for the host to read it.
class StandardStream final : public Console {
 public:
  StandardStream(long (*write_some)(const char*, std::size_t), bool wait_for_terminal)
      : write_some_(write_some), wait_for_terminal_(wait_for_terminal) {
    prepare_standard_output();
  }
  void write(std::string_view text) override {
    write_all(text);
    if (wait_for_terminal_ && !text.empty() && is_terminal(2)) wait_for_the_terminal(text.size());
  }

 private:
  void write_all(std::string_view text) {
    while (!text.empty()) {
      const long n = write_some_(text.data(), text.size());
      if (n <= 0) return;  // nowhere left to report it
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  long (*write_some_)(const char*, std::size_t);
  bool wait_for_terminal_;
};
}  // namespace

Console& standard_output() {
  static StandardStream out(write_standard_output, false);
  return out;
}

Console& standard_error() {
  static StandardStream err(write_standard_error, true);
  return err;
}

}  // namespace tolvek
