// Standard output in binary mode, so that messages keep their exact bytes ("\r\n" stays CR LF,
// a lone "\n" gets no CR).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "driver/run.h"

namespace tolvek {

namespace {
class StandardOutput final : public Console {
 public:
  StandardOutput() { _setmode(_fileno(stdout), _O_BINARY); }
  void write(std::string_view text) override {
    while (!text.empty()) {
      const int n = _write(1, text.data(), static_cast<unsigned>(text.size()));
      if (n <= 0) return;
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
