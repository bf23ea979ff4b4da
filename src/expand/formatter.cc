#include "expand/formatter.h"

#include <cstring>

#include "expand/clock_macros.h"
#include "expand/format.h"
#include "expand/keyword_table.h"
#include "platform/timer.h"

namespace tolvek {

Formatter::Formatter(const ValueContext& ctx, const FixedValues& fixed, MacroValues& values)
    : ctx_(ctx), fixed_(fixed), values_(values) {
  for (std::size_t i = 0; i < kMacroCount; ++i) number_[i] = shows_number(kMacros[i]);
}

void Formatter::expand(std::string& line) {
  std::string& out = out_;
  out.clear();
  std::size_t copied = 0;
  for (std::size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at)) {
    const FormattedToken t = formatted_token(line, at);
    const int macro = t.size != 0 ? find_keyword(t.keyword) : -1;
    if (macro >= 0) {
      const std::size_t mark = out.size();
      out.append(line, copied, at - copied);
      if (append_formatted(static_cast<std::size_t>(macro), t.after_colon, t.has_colon, out)) {
        copied = at += t.size;
        continue;
      }
      out.resize(mark);
    }
    ++at;
  }
  if (copied == 0) return;
  out.append(line, copied, std::string::npos);
  line.swap(out);
}

std::size_t Formatter::expand_lines(std::string_view lines, DosTextWriter& out,
                                    std::uint64_t& taken_lines) {
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  const char* text = begin;
  while (text != end && out.ok()) {
    const auto* lf =
        static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
    if (lf == nullptr) break;
    const char* const content_end = lf != text && lf[-1] == '\r' ? lf - 1 : lf;
    const auto size = static_cast<std::size_t>(content_end - text);
    // A carriage return elsewhere is dropped when read: such a line goes the way of pieces.
    if (size + 1 > kFormattedLineLimit || std::memchr(text, '\r', size) != nullptr) break;
    expand_line({text, size}, out);
    out.write_verbatim("\r\n");
    text = lf + 1;
    ++taken_lines;
  }
  return static_cast<std::size_t>(text - begin);
}

// The line without its end, straight from the read buffer: the text between the macros as it
// stands (it holds no CR or LF), each value as DOS text.
void Formatter::expand_line(std::string_view line, DosTextWriter& out) {
  std::size_t copied = 0;
  for (std::size_t at = line.find('%'); at != std::string_view::npos; at = line.find('%', at)) {
    const FormattedToken t = formatted_token(line, at);
    const int macro = t.size != 0 ? find_keyword(t.keyword) : -1;
    if (macro >= 0) {
      formatted_.clear();
      if (append_formatted(static_cast<std::size_t>(macro), t.after_colon, t.has_colon,
                           formatted_)) {
        out.write_verbatim(line.substr(copied, at - copied));
        out.write(formatted_);
        copied = at += t.size;
        continue;
      }
    }
    ++at;
  }
  out.write_verbatim(line.substr(copied));
}

// Appends the macro's value as the text after its colon says; false, with nothing appended,
// for a text that is no format (or, for the clock's macros, no pattern).
bool Formatter::append_formatted(std::size_t macro, std::string_view after_colon, bool has_colon,
                                 std::string& out) {
  const Macro& m = kMacros[macro];
  const bool clock = m.source == Source::time || m.source == Source::date;
  if (has_colon && after_colon.empty()) return false;
  // The clock's macros take a date/time pattern, and a format after a '|'.
  std::string_view pattern, format = after_colon;
  bool has_format = has_colon;
  if (clock && has_colon) {
    const std::size_t bar = after_colon.find('|');
    pattern = after_colon.substr(0, bar);
    has_format = bar != std::string_view::npos;
    format = has_format ? after_colon.substr(bar + 1) : std::string_view();
  }
  // Templates repeat their formats: the last one is kept parsed.
  if (has_format && format != last_format_) {
    last_format_ok_ = parse_value_format(format, last_value_format_);
    last_format_.assign(format);
  }
  if (has_format && !last_format_ok_) return false;
  const ValueFormat* fs = &last_value_format_;
  const bool precision = has_format && fs->precision <= kFormatCeiling;
  std::string_view value;
  if (precision && !clock && shows_fraction(m)) {
    // The number with that many decimals, then laid out without cutting it.
    value_ = fixed_text(values_.number(macro), static_cast<int>(fs->precision));
    value = value_;
    whole_ = *fs;
    whole_.precision = kFormatCeiling + 1;
    fs = &whole_;
  } else if (precision && !clock && number_[macro]) {
    return false;  // a whole number has no decimals to give
  } else if (clock && has_colon) {
    const TimeOfDay now = time_of_day(timer(ctx_.clock.read_timer()));
    const Moment at{ctx_.clock.today(), now.hour, now.minute, now.second};
    value_.clear();
    if (!format_moment(pattern, at, value_)) return false;
    value = value_;
  } else if (fixed_.fixed(macro)) {
    value = fixed_.value(macro);
  } else {
    value_ = values_.value(macro);
    value = value_;
  }
  if (has_format) {
    append_format(out, value, *fs, number_[macro]);
  } else {
    out.append(value);
  }
  return true;
}

}  // namespace tolvek
