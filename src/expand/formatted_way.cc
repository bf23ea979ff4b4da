#include "expand/formatted_way.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/block_copy.h"
#include "base/find_bytes.h"
#include "expand/clock_macros.h"
#include "expand/date_pattern.h"
#include "expand/keyword_table.h"
#include "expand/line_percents.h"
#include "expand/value_text.h"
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

// The 16 bytes at s, the letters of the first `n` (a keyword's) in capitals: a token is known by
// its keyword in either case and its format as it stands.
void upper_keyword(const char* s, std::size_t n, std::uint64_t (&w)[2]) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytes[n].data()));
  const __m128i bit = _mm_and_si128(_mm_and_si128(lower, first), _mm_set1_epi8(0x20));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_xor_si128(v, bit));
#else
  char bytes[16];
  std::memcpy(bytes, s, 16);
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<char>(bytes[i] - 0x20);
  }
  std::memcpy(w, bytes, 16);
#endif
}

// Whether put_laid may lay a value out in blocks with this format: no cut, no zeros after a sign,
// at most 16 wide.
bool simple_layout(const ValueFormat& f, bool number) {
  return f.precision > kFormatCeiling && !(f.zero && f.align == 0 && number) && f.width <= 16;
}

}  // namespace

const FormattedWay::KnownToken FormattedWay::kNoToken{};

FormattedWay::FormattedWay(const ValueContext& ctx, const FixedValues& fixed, MacroValues& values)
    : ctx_(ctx), fixed_(fixed), values_(values) {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    number_[i] = shows_number(kMacros[i]);
    fraction_[i] = shows_fraction(kMacros[i]);
    clock_[i] = traits(kMacros[i].source).clock;
  }
}

// Only a fixed value can hold a line feed: the others are the clock's and the disks'. Each is
// looked at the first time its macro is laid out: a fixed value the common line does not copy
// holds one.
bool FormattedWay::line_feed(std::size_t macro) {
  return fixed_.fixed(macro) && plain_token(macro) == nullptr;
}

// %KEYWORD% as the common line copies it, the first time: null for a value that is not fixed or
// holds a line feed.
[[gnu::noinline]] const FormattedWay::KnownToken* FormattedWay::learn_plain(std::size_t macro) {
  KnownToken& plain = plain_tokens_[macro];
  if (plain.size == 0xFF) {
    const PaddedText value = fixed_.value(macro);
    const bool copied = fixed_.fixed(macro) && value.view().find('\n') == std::string_view::npos;
    plain = {{0, 0},
             value.data(),
             static_cast<std::uint32_t>(value.size()),
             static_cast<std::uint8_t>(copied ? 0 : 1),
             true};
  }
  return plain.size == 0 ? &plain : nullptr;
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
  // A sink told only of values that may hold codes needs no marks where none may.
  const bool marks = out.marks_values() && (!out.marks_only_coded() || fixed_.any_coded());
  const char* text = lines.begin();
  while (text != lines.end() && out.ok()) {
    if (!marks) {
#if defined(TOLVEK_WIDE_SCAN)
      text = wide_scans() ? lines_on_the_way_wide(text, lines.end(), out, taken_lines)
                          : lines_on_the_way<NarrowBlocks>(text, lines.end(), out, taken_lines);
#else
      text = lines_on_the_way<NarrowBlocks>(text, lines.end(), out, taken_lines);
#endif
      if (text == lines.end()) break;
    }
    const char* const next = expand_whole_line(lines, text, out, marks);
    if (next == nullptr) break;
    text = next;
    ++taken_lines;
  }
  return static_cast<std::size_t>(text - lines.begin());
}

const char* FormattedWay::expand_whole_line(PaddedText lines, const char* text, DosTextWriter& out,
                                            bool marks) {
  // A carriage return but the one before the line feed is dropped when read: such a line goes
  // the way of pieces.
  const char* const content_end = find_any_of<'\r', '\n'>(text, lines.end());
  if (content_end == lines.end()) return nullptr;
  const char* const lf = *content_end == '\r' ? content_end + 1 : content_end;
  if (lf == lines.end() || *lf != '\n') return nullptr;
  const auto size = static_cast<std::size_t>(content_end - text);
  if (size + 1 > kFormattedLineLimit) return nullptr;
  const PaddedText line = lines.sub(static_cast<std::size_t>(text - lines.begin()), size);
  if (marks) {
    expand_line<true>(line, out);
  } else {
    expand_line<false>(line, out);
  }
  out.write_verbatim("\r\n");
  return lf + 1;
}

template <class Blocks>
TOLVEK_INLINE const char* FormattedWay::lines_on_the_way(const char* text, const char* end,
                                                         DosTextWriter& out,
                                                         std::uint64_t& taken_lines) {
  char* to = out.room(0);
  if (to == nullptr) return text;
  const char* const limit = out.room_end();
  std::uint64_t lines = 0;  // (a local: the bytes written could be the caller's count)
  while (text != end) {
    const char* const next = line_on_the_way<Blocks>(text, to, limit);
    if (next == nullptr) break;
    text = next;
    ++lines;
  }
  out.advance(to);
  taken_lines += lines;
  return text;
}

#if defined(TOLVEK_WIDE_SCAN)
// Compiled for AVX2, everything it calls inlined (but the learning of a new format): the wide
// blocks' moves too.
[[gnu::flatten]] TOLVEK_WIDE_TARGET const char* FormattedWay::lines_on_the_way_wide(
    const char* text, const char* end, DosTextWriter& out, std::uint64_t& taken_lines) {
  return lines_on_the_way<WideBlocks>(text, end, out, taken_lines);
}
#endif

// One line, '%' after '%': each token found is written as it is known, into [to, limit). Null,
// and nothing of the line kept, for a line with a token to lay out each time, or with a CR
// but the one before its line feed, or that does not fit the room.
template <class Blocks>
TOLVEK_INLINE const char* FormattedWay::line_on_the_way(const char* text, char*& to,
                                                        const char* limit) {
  char* at = to;
  const char* copied = text;  // written up to here
  const auto fits = [&](std::size_t size) { return size <= static_cast<std::size_t>(limit - at); };
  LinePercents<Blocks> percents(text);
  for (const char* open = percents.next(); open != nullptr;) {
    const char* const close = percents.next();
    if (close == nullptr) break;  // a '%' with none after it begins no token
    const KnownToken* const known = known_token(open, close);
    if (known == nullptr) return nullptr;
    if (!known->laid) {  // the '%' stays: the next may begin one
      open = close;
      continue;
    }
    const auto before = static_cast<std::size_t>(open - copied);
    if (!fits(before + known->length)) return nullptr;
    at = copy_blocks<Blocks>(at, copied, before);
    at = copy_blocks<Blocks>(at, known->text, known->length);
    copied = close + 1;
    open = percents.next();
  }
  const char* const end = percents.end();
  if (*end == '\r' && end[1] != '\n') return nullptr;
  const auto rest = static_cast<std::size_t>(end - copied);
  if (!fits(rest + 2)) return nullptr;
  at = copy_blocks<Blocks>(at, copied, rest);
  *at++ = '\r';
  *at++ = '\n';
  to = at;
  return end + (*end == '\r' ? 2 : 1);
}

// The token's keyword is what stands before its first ':' (or all of it), a macro's exactly, in
// either case: as the careful way reads a token (formatted_token), whose keyword runs up to
// the first byte no keyword has, which must be the ':' or the closing '%'. A token with a
// format is known by its bytes, as they stand.
TOLVEK_INLINE const FormattedWay::KnownToken* FormattedWay::known_token(const char* open,
                                                                        const char* close) {
  const auto size = static_cast<std::size_t>(close - open - 1);
  const char* const s = open + 1;
  const unsigned colons = byte_mask<':'>(s) & (size >= 16 ? 0xFFFFu : (1u << size) - 1);
  if (colons == 0) {
    const int found = size - 1 < kLongestKeyword ? find_keyword_at(s, size) : -1;
    if (found < 0) return &kNoToken;
    const auto macro = static_cast<std::size_t>(found);
    return plain_token(macro);
  }
  const auto keyword = static_cast<std::size_t>(std::countr_zero(colons));
  if (size > 16) return long_format(s, keyword);
  std::uint64_t w[2];
  upper_keyword(s, keyword, w);
  w[0] &= kFirstBytes[size][0];
  w[1] &= kFirstBytes[size][1];
  const std::uint64_t h =
      ((w[0] ^ (w[1] * 0xC2B2AE3D27D4EB4Fu) ^ size) * 0x9E3779B97F4A7C15u) >> 54;
  KnownToken& known = known_tokens_[h];
  if (known.size == size && known.words[0] == w[0] && known.words[1] == w[1])
    return known.careful ? nullptr : &known;
  return learn_format(s, size, keyword, w, known);
}

// A token of more than 16 bytes between its '%': no token, or one the careful way lays out.
const FormattedWay::KnownToken* FormattedWay::long_format(const char* s, std::size_t keyword) {
  const int found = keyword - 1 < kLongestKeyword ? find_keyword_at(s, keyword) : -1;
  return found < 0 ? &kNoToken : nullptr;
}

// A token with a format as the careful way lays it out, kept in `known` by its bytes (`size` of
// them at s, the keyword's `keyword` of them before the colon; the token stands in the read
// buffer: 16 bytes from its start may be read).
[[gnu::noinline]] const FormattedWay::KnownToken* FormattedWay::learn_format(
    const char* s, std::size_t size, std::size_t keyword, const std::uint64_t (&words)[2],
    KnownToken& known) {
  known = {};
  known.words[0] = words[0];
  known.words[1] = words[1];
  known.size = static_cast<std::uint8_t>(size);
  const int found = keyword - 1 < kLongestKeyword ? find_keyword_at(s, keyword) : -1;
  if (found < 0) return &known;  // no token
  const auto macro = static_cast<std::size_t>(found);
  Laid laid;
  if (plain_token(macro) == nullptr) {  // laid out each time
    known.careful = true;
    return nullptr;
  }
  if (!lay(macro, {s + keyword + 1, size - keyword - 1}, true, laid)) return &known;  // no token
  const std::size_t laid_size = format_size(laid.value, *laid.format);
  if (laid_size + kSlack > kLaidRoom) {
    known.careful = true;
    return nullptr;
  }
  if (!laid_) laid_.reset(new char[kLaidRoom]);
  if (laid_used_ + laid_size + kSlack > kLaidRoom) {
    // All forgotten, and each learned again.
    const KnownToken kept = known;
    known_tokens_.fill({});
    known = kept;
    laid_used_ = 0;
  }
  char* const text = laid_.get() + laid_used_;
  put_laid(text, laid, laid_size);
  laid_used_ += laid_size + kSlack;
  known.laid = true;
  known.text = text;
  known.length = static_cast<std::uint32_t>(laid_size);
  return &known;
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
      char* to = line_feed(static_cast<std::size_t>(macro)) ? nullptr : out.room(before + size);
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
