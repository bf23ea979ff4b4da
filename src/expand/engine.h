// Expansion of one template line piece: every macro of the list, in list order, is looked for
// with the host's scanning rule and its first occurrence replaced by its value.
//
// The line is not scanned once per macro. A macro begins and ends with '%' and holds no other,
// so the scanning rule only ever looks at the stretches between one '%' and the next: a macro
// is found at the first '%' that the scan reaches in its starting state and whose stretch is
// the macro's name. A stretch that is a proper prefix of the name (the empty one of "%%"
// included) swallows the '%' that ends it, so the scan starts afresh only at the '%' after
// that. The engine therefore looks each stretch up once in a table of names, and walks the
// '%' positions only for the macros actually present.
//
// Text a caller typed (see Macro::typed) is inserted as it stands: its '%' are not marks, and a
// stretch that runs through it is sealed, so that it neither names a macro nor swallows a '%'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "expand/formatted.h"
#include "expand/macros.h"

namespace tolvek {

class Expander {
 public:
  explicit Expander(const ValueContext& ctx);

  // Takes every value from `values` (by the macro's place in the list) instead: for tools that
  // look at how a line expands, with values of their own.
  using ValueSource = std::function<std::string(std::size_t macro)>;
  Expander(const ValueContext& ctx, ValueSource values);

  // Runs the macro list over a line piece that holds a '%'; in formatted mode, the line's
  // macros from left to right (expand/formatted.h).
  void expand(std::string& line);

  // Formatted templates (/F): whole lines, every occurrence, formats after a colon.
  void set_formatted(bool on) { formatted_ = on; }
  bool formatted() const { return formatted_; }

 private:
  void expand_formatted(std::string& line);
  bool one_pass(std::string& line);
  bool inert(const std::string& line, std::size_t m) const;
  bool append_formatted(std::size_t macro, std::string_view after_colon, bool has_colon,
                        std::string& out);
  void scan(const std::string& line);
  void seal_typed_text();
  bool holds_outside_typed(const std::string& line, std::string_view text) const;
  void replace(std::string& line, std::size_t at, std::size_t macro, std::string_view value);
  int lookup(std::string_view stretch) const;
  int lookup_between(const std::string& line, std::size_t mark) const;
  std::size_t walk(const std::string& line, std::size_t macro) const;

  ValueContext ctx_;
  ValueSource values_;
  bool formatted_ = false;
  std::string out_;
  std::array<bool, kMacroCount> number_{};          // values that align right when formatted
  std::array<bool, kMacroCount> one_pass_macro_{};  // macros the one-pass way may take
  std::string last_format_;                         // the format parsed last, and what it gave
  ValueFormat last_value_format_;
  bool last_format_ok_ = true;                  // the empty format: the value as it stands
  std::array<std::string, kMacroCount> fixed_;  // values that cannot change during the run
  std::array<std::uint8_t, 512> names_{};       // hash of a keyword -> macro index + 1
  // A '%' of the line, and the macro whose keyword stands between it and the next '%' (-1 for
  // none, and always for the last '%', which no '%' closes; kSealed for a stretch through
  // typed text).
  struct Mark {
    std::uint32_t pos;
    std::int32_t hit;
  };
  static constexpr std::int32_t kSealed = -2;
  std::vector<Mark> marks_;
  // For the one-pass way: the macros found (stretch index in pos) and their values.
  std::vector<Mark> hits_;
  std::array<std::string_view, kMacroCount> values_in_order_{};
  std::array<std::string, kMacroCount> scratch_;
  // Where typed text stands in the line: [begin, end) ranges, in order, never empty.
  struct Range {
    std::uint32_t begin, end;
  };
  std::vector<Range> typed_;
  std::string value_;
};

}  // namespace tolvek
