/*
 * Copies fixed macro values into heap blocks as they are first wanted, with kSlack zero bytes
 * after each. The constructor only notes which macros are fixed; any_coded() forces the rest to
 * load.
 */
#include "expand/macro_values.h"

#include <algorithm>
#include <cstring>

#include "io/dos_text.h"

namespace tolvek {

FixedValues::FixedValues(MacroValues& values) : values_(values) {
  for (std::size_t i = 0; i < kMacroCount; ++i) fixed_[i] = values.fixed(i);
}

bool FixedValues::any_coded() const {
  if (any_coded_ < 0) {
    any_coded_ = 0;
    for (std::size_t i = 0; i < kMacroCount; ++i) {
      const PaddedText v = value(i);
      if (DosTextWriter::holds_codes(v.begin(), v.end())) any_coded_ = 1;
    }
  }
  return any_coded_ == 1;
}

void FixedValues::learn(std::size_t macro) const {
  known_[macro] = true;
  if (!fixed_[macro]) return;  // empty
  const std::string v = values_.value(macro);
  const std::size_t need = v.size() + kSlack;
  // With 100 bytes left and 120 needed, a new 4096-byte block opens and the old tail stays unused.
  if (need > room_) {
    room_ = std::max<std::size_t>(need, 4096);
    blocks_.emplace_back(new char[room_]);
    free_ = blocks_.back().get();
  }
  std::memcpy(free_, v.data(), v.size());
  std::memset(free_ + v.size(), 0, kSlack);
  text_[macro] = PaddedText({free_, v.size()});
  free_ += need;
  room_ -= need;
}

}  // namespace tolvek
