#include "expand/macro_values.h"

namespace tolvek {

FixedValues::FixedValues(MacroValues& values) {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    at_[i] = static_cast<std::uint32_t>(text_.size());
    if (!values.fixed(i)) continue;
    const std::string v = values.value(i);
    fixed_[i] = true;
    size_[i] = static_cast<std::uint32_t>(v.size());
    text_.append(v).append(kSlack, '\0');
  }
  text_.append(kSlack, '\0');  // the empty values of the others, padded too
}

}  // namespace tolvek
