// The '%' of one line of the read buffer, found a block at a time up to the line's end: its
// first CR or LF, which the last buffered line's line feed and the slack after it make sure a
// block finds.
#pragma once

#include <bit>
#include <cstdint>

#include "base/compiler.h"
#include "base/find_bytes.h"

namespace tolvek {

template <class Blocks>
class LinePercents {
 public:
  explicit LinePercents(const char* text) : block_(text) { load(); }

  // The next '%' before the line's end; null once there is none.
  TOLVEK_INLINE const char* next() {
    while (percents_ == 0) {
      if (ends_ != 0) return nullptr;
      block_ += Blocks::kSize;
      load();
    }
    const char* const p = block_ + std::countr_zero(percents_);
    percents_ &= percents_ - 1;
    return p;
  }
  // The line's CR or LF, once next() has said there is no '%' more.
  const char* end() const { return block_ + std::countr_zero(ends_); }

 private:
  void load() {
    percents_ = percent_.mask(block_);
    ends_ = line_end_.mask(block_);
    if (ends_ != 0) percents_ &= (ends_ & (0u - ends_)) - 1u;  // those before the line's end
  }

  const typename Blocks::template Finder<'%'> percent_{};
  const typename Blocks::template Finder<'\r', '\n'> line_end_{};
  const char* block_;
  std::uint32_t percents_ = 0, ends_ = 0;
};

}  // namespace tolvek
