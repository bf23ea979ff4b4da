// The full rules, for the pieces the one-pass way does not take: every macro of the list, in
// list order, is looked for with the host's scanning rule and its first occurrence replaced by
// its value.
//
// The line is not scanned once per macro. A macro begins and ends with '%' and holds no other,
// so the scanning rule only ever looks at the stretches between one '%' and the next: a macro
// is found at the first '%' that the scan reaches in its starting state and whose stretch is
// the macro's name. A stretch that is a proper prefix of the name (the empty one of "%%"
// included) swallows the '%' that ends it, so the scan starts afresh only at the '%' after
// that. Each stretch is therefore looked up once in the keyword table, and the '%' positions
// are walked only for the macros actually present.
//
// Text a caller typed (see Macro::typed) is inserted as it stands: its '%' are not marks, and a
// stretch that runs through it is sealed, so that it neither names a macro nor swallows a '%'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expand/macro_values.h"
#include "io/sink.h"

namespace tolvek {

class FullRules {
 public:
  FullRules(const FixedValues& fixed, MacroValues& values) : fixed_(fixed), values_(values) {}

  // Expands a piece whose `count` '%' stand at the offsets `percents`; `values`, when given,
  // gets the stretches of the piece that values gave.
  void expand(std::string& piece, const std::vector<std::uint32_t>& percents, std::size_t count,
              std::vector<ValueSpan>* values = nullptr);

 private:
  void scan(const std::string& line, const std::uint32_t* percents, std::size_t count);
  void seal_typed_text();
  bool holds_outside_typed(const std::string& line, std::string_view text) const;
  void replace(std::string& line, std::size_t at, std::size_t macro, std::string_view value);
  int lookup_between(const std::string& line, std::size_t mark) const;
  std::size_t walk(const std::string& line, std::size_t macro) const;

  const FixedValues& fixed_;
  MacroValues& values_;
  // A '%' of the line, and the macro whose keyword stands between it and the next '%' (-1 for
  // none, and always for the last '%', which no '%' closes; kSealed for a stretch through
  // typed text).
  struct Mark {
    std::uint32_t pos;
    std::int32_t hit;
  };
  static constexpr std::int32_t kSealed = -2;
  std::vector<Mark> marks_;
  std::vector<std::uint32_t> percents_;  // of a line a value with a '%' changed
  // Where typed text stands in the line: [begin, end) ranges, in order, never empty.
  struct Range {
    std::uint32_t begin, end;
  };
  std::vector<Range> typed_;
  std::vector<ValueSpan>* spans_ = nullptr;  // the values' stretches, when asked for
  std::string value_;
};

}  // namespace tolvek
