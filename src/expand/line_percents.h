// The '%' of one line of the read buffer, found a block at a time up to the line's end: its
// first CR or LF, which the last buffered line's line feed and the slack after it make sure a
// block finds.
#pragma once

#include <bit>
#include <cstdint>

#include "base/compiler.h"
#include "base/find_bytes.h"

namespace tolvek {

// The block of a line being scanned: its '%' that stand before the line's end, and its CR or LF
// (when the line ends in it).
template <class Blocks>
struct LineBlock {
  explicit LineBlock(const char* text) : at(text) { load(); }
  void next() {
    at += Blocks::kSize;
    load();
  }
  // The line's CR or LF, where `ends` has one.
  const char* end() const { return at + Blocks::lowest(ends); }

  const char* at;
  std::uint32_t percents = 0, ends = 0;

 private:
  void load() {
    percents = percent_.mask(at);
    ends = line_end_.mask(at);
    if (ends != 0) percents &= (ends & (0u - ends)) - 1u;  // those before the line's end
  }
  const typename Blocks::template Finder<'%'> percent_{};
  const typename Blocks::template Finder<'\r', '\n'> line_end_{};
};

template <class Blocks>
class LinePercents {
 public:
  explicit LinePercents(const char* text) : block_(text) {}

  // The next '%' before the line's end; null once there is none.
  TOLVEK_INLINE const char* next() {
    while (block_.percents == 0) {
      if (block_.ends != 0) return nullptr;
      block_.next();
    }
    const char* const p = block_.at + Blocks::lowest(block_.percents);
    block_.percents = Blocks::without_lowest(block_.percents);
    return p;
  }
  // The line's CR or LF, once next() has said there is no '%' more.
  const char* end() const { return block_.end(); }

 private:
  LineBlock<Blocks> block_;
};

}  // namespace tolvek
