// Copies for the scanners' hot paths, where the bytes after the source and the destination may
// be read and written: the pieces between macros are mostly short, and such a copy is then one
// block move, whatever its length.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/compiler.h"

namespace tolvek {

// Copies n bytes as blocks of 16: reads and writes up to 16 bytes past from + n and to + n.
// Long runs (the text of many lines without macros) go to memcpy.
TOLVEK_INLINE char* copy_blocks(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, 16);
  if (n > 16) [[unlikely]] {
    if (n > 64) {
      std::memcpy(to, from, n);
    } else {
      for (std::size_t i = 16; i < n; i += 16) std::memcpy(to + i, from + i, 16);
    }
  }
  return to + n;
}

}  // namespace tolvek
