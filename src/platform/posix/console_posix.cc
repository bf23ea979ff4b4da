#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace tolvek {

void prepare_standard_output() {}

long write_standard_output(const char* data, std::size_t n) {
  for (;;) {
    const ssize_t w = ::write(STDOUT_FILENO, data, n);
    if (w < 0 && errno == EINTR) continue;
    return static_cast<long>(w);
  }
}

}  // namespace tolvek
