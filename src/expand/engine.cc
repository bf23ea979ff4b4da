/*
 * Routes template text to one of three expanders that are built on the same fixed_ and values_:
 * the formatted one when formatted() holds, otherwise the one-pass one, with the full rules for a
 * single line it declines. Blocks of lines go to expand_lines, which writes to an output; single
 * lines go to expand, which hands them on to be changed in place.
 */
#include "expand/engine.h"

#include "base/find_bytes.h"

namespace tolvek {

Expander::Expander(const ValueContext& ctx)
    : host_values_(std::make_unique<HostValues>(ctx)),
      values_(*host_values_),
      fixed_(values_),
      one_pass_(fixed_, values_),
      full_rules_(fixed_, values_),
      ctx_(ctx) {}

Expander::Expander(const ValueContext& ctx, MacroValues& values)
    : values_(values),
      fixed_(values_),
      one_pass_(fixed_, values_),
      full_rules_(fixed_, values_),
      ctx_(ctx) {}

void Expander::set_formatted(bool on) {
  use_formatted_ = on;
  // Built on first use and kept when the mode is switched off again.
  if (on && !formatted_) formatted_ = std::make_unique<FormattedWay>(ctx_, fixed_, values_);
}

std::size_t Expander::expand_lines(PaddedText lines, DosTextWriter& out) {
  // The scans run to a line's end: the last line must have one.
  if (lines.empty() || lines.end()[-1] != '\n') return 0;
  if (formatted()) return formatted_->expand_lines(lines, out, counts_.whole_lines);
  return one_pass_.expand_lines(lines, out, counts_.whole_lines);
}

void Expander::expand(std::string& line, std::vector<ValueSpan>* values) {
  if (formatted()) {
    formatted_->expand(line, values);
    return;
  }
  const std::size_t count = positions_of<'%'>(line.data(), line.size(), percents_);
  if (count < 2) return;      // no stretch: nothing to replace
  // The positions in percents_ stay valid for the copy, whose bytes stand at the same offsets.
  padded_line_.assign(line);  // read as a line of the read buffer is
  if (one_pass_.take_piece(padded_line_.text(), percents_.data(), count)) {
    ++counts_.one_pass_pieces;
    one_pass_.expand(line, values);
    return;
  }
  ++counts_.full_rule_pieces;
  full_rules_.expand(line, percents_, count, values);
}

}  // namespace tolvek
