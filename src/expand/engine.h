// The expansion engine: a template line piece in, the piece with its macros replaced out.
//
// It is made of parts, each in a file of its own:
//   keyword_table.h  a stretch of text to the macro it names
//   macro_values.h   where values come from (the board's, or a tool's own) and the fixed ones
//   one_pass.h       the common line, in one walk over its '%'
//   full_rules.h     every other piece, by the host's scanning rule
//   formatter.h      formatted templates (/F)
// The Expander picks the way for each piece and counts which way each went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expand/formatted_way.h"
#include "expand/full_rules.h"
#include "expand/macro_values.h"
#include "expand/one_pass.h"
#include "io/dos_text.h"

namespace tolvek {

class Expander {
 public:
  // The board's values.
  explicit Expander(const ValueContext& ctx);
  // Values of the caller's own, for tools that look at how a line expands; `values` must
  // outlive the Expander. The clock of `ctx` still fills in formatted date/time patterns.
  Expander(const ValueContext& ctx, MacroValues& values);
  Expander(const Expander&) = delete;
  Expander& operator=(const Expander&) = delete;

  // Runs the macro list over a line piece that holds a '%'; in formatted mode, the line's
  // macros from left to right (expand/formatted.h).
  // `values`, when given, gets the stretches of the expanded line that values gave.
  void expand(std::string& line, std::vector<ValueSpan>* values = nullptr);

  // Expands whole lines from the start of `lines` (template bytes as read: from the start of a
  // line, carriage returns included, free of Ctrl-Z) and writes them to `out` as DOS text, for
  // as long as the one-pass way (or in formatted mode, the formatter) takes each line whole.
  // Returns the bytes of `lines` taken (none when the last of them has no line feed); the line
  // after them is for expand(). A failed write shows in out.ok().
  std::size_t expand_lines(PaddedText lines, DosTextWriter& out);

  // How many lines and pieces went which way, for the benchmarks.
  struct Counts {
    std::uint64_t whole_lines = 0;       // taken whole by expand_lines
    std::uint64_t one_pass_pieces = 0;   // pieces expand() took in one pass
    std::uint64_t full_rule_pieces = 0;  // pieces that needed the full rules
  };
  const Counts& counts() const { return counts_; }

  // Formatted templates (/F): whole lines, every occurrence, formats after a colon. The
  // formatter is built the first time it is asked for.
  void set_formatted(bool on);
  bool formatted() const { return use_formatted_; }

 private:
  std::unique_ptr<HostValues> host_values_;  // when the values are the board's
  MacroValues& values_;
  FixedValues fixed_;
  OnePassScanner one_pass_;
  FullRules full_rules_;
  ValueContext ctx_;
  std::unique_ptr<FormattedWay> formatted_;  // built by set_formatted(true)
  bool use_formatted_ = false;
  Counts counts_;
  std::vector<std::uint32_t> percents_;
  PaddedString padded_line_;  // the piece expand() takes, with its slack
};

}  // namespace tolvek
