// Standard output in binary mode, so that messages keep their exact bytes ("\r\n" stays CR LF,
// a lone "\n" gets no CR).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/platform.h"

namespace tolvek {

void prepare_standard_output() {
  _setmode(_fileno(stdout), _O_BINARY);
}

long write_standard_output(const char* data, std::size_t n) {
  return _write(1, data, n > 0x40000000 ? 0x40000000u : static_cast<unsigned>(n));
}

}  // namespace tolvek
