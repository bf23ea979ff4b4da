// Copies for the scanners' hot paths, where the bytes after the source and the destination may
// be read and written: the pieces between macros are mostly short, and such a copy is then one
// block move, whatever its length.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/compiler.h"
#include "base/find_bytes.h"

namespace tolvek {

// Copies n bytes as blocks (16 bytes, or the wide blocks' 32): reads and writes up to a block
// past from + n and to + n, which the slack covers. Long runs (the text of many lines without
// macros) go to memcpy.
template <class Blocks = NarrowBlocks>
TOLVEK_INLINE char* copy_blocks(char* to, const char* from, std::size_t n) {
  Blocks::copy(to, from);
  if (n > Blocks::kSize) [[unlikely]] {
    if (n > 4 * Blocks::kSize) {
      std::memcpy(to, from, n);
    } else {
      for (std::size_t i = Blocks::kSize; i < n; i += Blocks::kSize) Blocks::copy(to + i, from + i);
    }
  }
  return to + n;
}

}  // namespace tolvek
