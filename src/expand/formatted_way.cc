#include "expand/formatted_way.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "expand/clock_macros.h"
#include "expand/date_pattern.h"
#include "expand/keyword_table.h"
#include "expand/value_text.h"
#include "base/block_copy.h"
#include "base/find_bytes.h"
#include "platform/timer.h"

namespace tolvek {

namespace {
// Whether two short texts are the same: a format is a few bytes, compared where they stand.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// By length n: the first n bytes of two words (their low bytes: a little-endian machine's).
static_assert(std::endian::native == std::endian::little, "format words assume little-endian");
constexpr std::array<std::array<std::uint64_t, 2>, 17> kFirstBytes = [] {
  std::array<std::array<std::uint64_t, 2>, 17> masks{};
  for (std::size_t n = 0; n <= 16; ++n) {
    for (std::size_t w = 0; w < 2; ++w) {
      const std::size_t bytes = n > 8 * w ? std::min<std::size_t>(n - 8 * w, 8) : 0;
      masks[n][w] = bytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1;
    }
  }
  return masks;
}();

// Whether put_laid may lay a value out in blocks with this format: no cut, no zeros after a sign,
// at most 16 wide.
bool simple_layout(const ValueFormat& f, bool number) {
  return f.precision > kFormatCeiling && !(f.zero && f.align == 0 && number) && f.width <= 16;
}

}  // namespace

FormattedWay::FormattedWay(const ValueContext& ctx, const FixedValues& fixed, MacroValues& values)
    : ctx_(ctx), fixed_(fixed), values_(values) {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    number_[i] = shows_number(kMacros[i]);
    fraction_[i] = shows_fraction(kMacros[i]);
    clock_[i] = traits(kMacros[i].source).clock;
    // Only a fixed value can hold a line feed: the others are the clock's and the disks'.
    line_feed_[i] = fixed_.fixed(i) && fixed_.value(i).view().find('\n') != std::string_view::npos;
  }
}

void FormattedWay::expand(std::string& line, std::vector<ValueSpan>* values) {
  std::string& out = out_;
  out.clear();
  padded_line_.assign(line);  // read as a line of the read buffer is
  const PaddedText text = padded_line_.text();
  std::size_t copied = 0;
  for (std::size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at)) {
    const FormattedToken t = formatted_token(text, at);
    const int macro = t.size != 0 ? find_keyword_at(t.keyword.data(), t.keyword.size()) : -1;
    Laid laid;
    if (macro >= 0 && lay(static_cast<std::size_t>(macro), t.after_colon, t.has_colon, laid)) {
      out.append(line, copied, at - copied);
      const std::size_t begin = out.size();
      append_laid(laid, out);
      if (values != nullptr && out.size() != begin)
        values->push_back({begin, out.size(), kMacros[static_cast<std::size_t>(macro)].typed});
      copied = at += t.size;
      continue;
    }
    ++at;
  }
  if (copied == 0) return;
  out.append(line, copied, std::string::npos);
  line.swap(out);
}

std::size_t FormattedWay::expand_lines(PaddedText lines, DosTextWriter& out,
                                       std::uint64_t& taken_lines) {
  const char* const begin = lines.begin();
  const char* const end = lines.end();
  const char* text = begin;
  while (text != end && out.ok()) {
    // A carriage return but the one before the line feed is dropped when read: such a line goes
    // the way of pieces.
    const char* const content_end = find_any_of<'\r', '\n'>(text, end);
    if (content_end == end) break;
    const char* const lf = *content_end == '\r' ? content_end + 1 : content_end;
    if (lf == end || *lf != '\n') break;
    const auto size = static_cast<std::size_t>(content_end - text);
    if (size + 1 > kFormattedLineLimit) break;
    const PaddedText line = lines.sub(static_cast<std::size_t>(text - begin), size);
    if (out.marks_values()) {
      expand_line<true>(line, out);
    } else {
      expand_line<false>(line, out);
    }
    out.write_verbatim("\r\n");
    text = lf + 1;
    ++taken_lines;
  }
  return static_cast<std::size_t>(text - begin);
}

// The line without its end, straight from the read buffer: the text between the macros as it
// stands (it holds no CR or LF), each value as DOS text, laid out in the write buffer.
template <bool kMarks>
void FormattedWay::expand_line(PaddedText line, DosTextWriter& out) {
  const char* const s = line.data();
  const char* const end = s + line.size();
  std::size_t copied = 0;
  for (const char* p = find_any_of_padded<'%'>(s, end); p != end;
       p = find_any_of_padded<'%'>(p, end)) {
    const auto at = static_cast<std::size_t>(p - s);
    const FormattedToken t = formatted_token(line, at);
    const int macro = t.size != 0 ? find_keyword_at(t.keyword.data(), t.keyword.size()) : -1;
    Laid laid;
    if (macro >= 0 && lay(static_cast<std::size_t>(macro), t.after_colon, t.has_colon, laid)) {
      const std::size_t before = at - copied;
      const std::size_t size =
          laid.format != nullptr ? format_size(laid.value, *laid.format) : laid.value.size();
      char* to = line_feed_[static_cast<std::size_t>(macro)] ? nullptr : out.room(before + size);
      [[maybe_unused]] const bool typed = kMacros[static_cast<std::size_t>(macro)].typed;
      if (to != nullptr) {
        to = copy_blocks(to, s + copied, before);
        char* const value_end = put_laid(to, laid, size);
        if constexpr (kMarks) out.mark_value(to, value_end, typed);
        out.advance(value_end);
      } else {
        out.write_verbatim({s + copied, before});
        formatted_.clear();
        append_laid(laid, formatted_);
        if constexpr (kMarks) {
          out.write_value(formatted_, typed);
        } else {
          out.write(formatted_);
        }
      }
      copied = at + t.size;
      p = s + copied;
      continue;
    }
    ++p;
  }
  out.write_verbatim({s + copied, line.size() - copied});
}

// Lays the value out at `to`, `size` bytes, and returns their end: a short one as blocks of 16
// (the value's slack may be read, and the write buffer's written).
TOLVEK_INLINE char* FormattedWay::put_laid(char* to, const Laid& laid, std::size_t size) const {
  const ValueFormat* f = laid.format;
  if (f == nullptr) return copy_blocks(to, laid.value.data(), size);
  if (!laid.simple) return put_format(to, laid.value, *f, laid.number);
  const std::size_t n = laid.value.size();
  if (n >= f->width) return copy_blocks(to, laid.value.data(), n);
  const std::size_t before = fill_before(*f, n, laid.number);
  std::memset(to, f->fill, 16);
  copy_blocks(to + before, laid.value.data(), n);
  std::memset(to + before + n, f->fill, 16);
  return to + f->width;
}

void FormattedWay::append_laid(const Laid& laid, std::string& out) const {
  if (laid.format != nullptr) {
    append_format(out, laid.value, *laid.format, laid.number);
  } else {
    out.append(laid.value);
  }
}

// Whether `format` is a FORMAT, kept parsed in last_value_format_. Templates repeat their
// formats: the last one is kept parsed, and a short one in two words as well, to be compared
// with a format in the line (it stands in a padded line: 16 bytes may be read) in two compares.
TOLVEK_INLINE bool FormattedWay::take_format(std::string_view format) {
  if (format.size() <= 16) {
    std::uint64_t w[2];
    std::memcpy(w, format.data(), 16);
    w[0] &= kFirstBytes[format.size()][0];
    w[1] &= kFirstBytes[format.size()][1];
    if (format.size() == last_format_.size() && w[0] == last_words_[0] && w[1] == last_words_[1])
      return last_format_ok_;
    return take_other_format(format, w);
  }
  if (!same_text(format, last_format_)) parse_format(format, nullptr);
  return last_format_ok_;
}

// A short format other than the last: one seen before is taken as it was parsed.
bool FormattedWay::take_other_format(std::string_view format, const std::uint64_t (&w)[2]) {
  const std::uint64_t h =
      (w[0] ^ (w[1] * 0x9E3779B97F4A7C15u) ^ format.size()) * 0xFF51AFD7ED558CCDu;
  KnownFormat& known = known_formats_[h >> 58];
  if (known.size == format.size() && known.words[0] == w[0] && known.words[1] == w[1]) {
    last_format_ok_ = known.ok;
    last_value_format_ = known.format;
    last_simple_[0] = known.simple[0];
    last_simple_[1] = known.simple[1];
    last_format_.assign(format);
    last_words_[0] = w[0];
    last_words_[1] = w[1];
    return last_format_ok_;
  }
  parse_format(format, &known);
  return last_format_ok_;
}

// Parses the format as the last one, and keeps it in `known` where given.
void FormattedWay::parse_format(std::string_view format, KnownFormat* known) {
  const std::optional<ValueFormat> parsed = parse_value_format(format);
  last_format_ok_ = parsed.has_value();
  last_value_format_ = parsed.value_or(ValueFormat{});
  last_simple_[0] = simple_layout(last_value_format_, false);
  last_simple_[1] = simple_layout(last_value_format_, true);
  last_format_.assign(format);
  char bytes[16] = {};
  std::memcpy(bytes, format.data(), std::min<std::size_t>(format.size(), 16));
  std::memcpy(last_words_, bytes, 16);
  if (known != nullptr) {
    *known = {{last_words_[0], last_words_[1]},
              static_cast<std::uint8_t>(format.size()),
              last_format_ok_,
              {last_simple_[0], last_simple_[1]},
              last_value_format_};
  }
}

// The macro's value and its layout as the text after its colon says; false for a text that is
// no format (or, for the clock's macros, no pattern).
TOLVEK_INLINE bool FormattedWay::lay(std::size_t macro, std::string_view after_colon,
                                     bool has_colon, Laid& laid) {
  if (has_colon && after_colon.empty()) return false;
  if (clock_[macro]) return lay_clock(macro, after_colon, has_colon, laid);
  if (has_colon && !take_format(after_colon)) return false;
  const ValueFormat* const fs = has_colon ? &last_value_format_ : nullptr;
  if (fs != nullptr && fs->precision <= kFormatCeiling && (fraction_[macro] || number_[macro]))
    return lay_decimals(macro, *fs, laid);
  if (fixed_.fixed(macro)) {
    laid.value = fixed_.value(macro);
  } else {
    value_.assign(values_.value(macro));
    laid.value = value_.text();
  }
  laid.format = fs;
  laid.number = number_[macro];
  laid.simple = last_simple_[laid.number];
  return true;
}

// A number with a precision: that many decimals, then laid out without cutting it; a whole
// number has no decimals to give.
bool FormattedWay::lay_decimals(std::size_t macro, const ValueFormat& format, Laid& laid) {
  if (!fraction_[macro]) return false;
  value_.assign(fixed_text(values_.number(macro), static_cast<int>(format.precision)));
  laid.value = value_.text();
  whole_ = format;
  whole_.precision = kFormatCeiling + 1;
  laid.format = &whole_;
  laid.number = number_[macro];
  laid.simple = simple_layout(whole_, laid.number);
  return true;
}

// The clock's macros take a date/time pattern, and a format after a '|'.
bool FormattedWay::lay_clock(std::size_t macro, std::string_view after_colon, bool has_colon,
                             Laid& laid) {
  laid.number = number_[macro];
  laid.format = nullptr;
  laid.simple = false;
  if (!has_colon) {
    value_.assign(values_.value(macro));
    laid.value = value_.text();
    return true;
  }
  const std::size_t bar = after_colon.find('|');
  const std::string_view pattern = after_colon.substr(0, bar);
  if (bar != std::string_view::npos) {
    if (!take_format(after_colon.substr(bar + 1))) return false;
    laid.format = &last_value_format_;
    laid.simple = last_simple_[laid.number];
  }
  const TimeOfDay now = time_of_day(timer(ctx_.clock.read_timer()));
  const Moment at{ctx_.clock.today(), now.hour, now.minute, now.second};
  moment_.clear();
  if (!format_moment(pattern, at, moment_)) return false;
  value_.assign(moment_);
  laid.value = value_.text();
  return true;
}

}  // namespace tolvek
