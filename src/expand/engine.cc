#include "expand/engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii.h"
#include "expand/clock_macros.h"
#include "expand/formatted.h"
#include "platform/timer.h"

// The inner loop's steps, where inlining decides the speed.
#if defined(__GNUC__)
#define TOLVEK_INLINE [[gnu::always_inline]] inline
#else
#define TOLVEK_INLINE inline
#endif

namespace tolvek {

namespace {

// Keywords are looked up by the bytes of a stretch in two words, '%' after them: no stretch
// holds one, so no stretch matches a keyword of another length. In the table's key every byte
// has bit 5 set, which makes the case of letters not matter; a keyword then matches a stretch
// that equals it with bit 5 set at its letters only.
using Words = Expander::KeywordWords;

// By stretch length n: `kBytes[n]` keeps the first n bytes, `kPadding[n]` is '%' after them.
constexpr std::array<Words, 17> byte_masks(unsigned char first, unsigned char rest) {
  std::array<Words, 17> masks{};
  for (std::size_t n = 0; n <= 16; ++n) {
    std::array<unsigned char, 16> b{};
    for (std::size_t i = 0; i < 16; ++i) b[i] = i < n ? first : rest;
    const auto w = std::bit_cast<std::array<std::uint64_t, 2>>(b);
    masks[n] = {{w[0], w[1]}};
  }
  return masks;
}
constexpr std::array<Words, 17> kBytes = byte_masks(0xFF, 0);
constexpr std::array<Words, 17> kPadding = byte_masks(0, '%');
constexpr std::uint64_t kBit5 = 0x2020202020202020u;

// The bytes of a stretch of 1 to 16 characters. `whole_block`: 16 bytes may be read from it.
TOLVEK_INLINE Words stretch_words(const char* stretch, std::size_t size, bool whole_block) {
  static_assert(kLongestKeyword <= 16);
  Words w{};
  if (whole_block) {
    std::memcpy(w.words, stretch, 16);
    w.words[0] &= kBytes[size].words[0];
    w.words[1] &= kBytes[size].words[1];
  } else {
    std::memcpy(w.words, stretch, size);
  }
  w.words[0] |= kPadding[size].words[0];
  w.words[1] |= kPadding[size].words[1];
  return w;
}

// The table's slot for a stretch: its key's two words mixed, and their top bits.
TOLVEK_INLINE std::size_t slot_of(const Words& w) {
  const std::uint64_t a = w.words[0] | kBit5, b = w.words[1] | kBit5;
  return static_cast<std::size_t>((a * 0x9E3779B97F4A7C15u + b * 0xC2B2AE3D27D4EB4Fu) >> 55);
}

// Copies the short pieces a line is made of without a call, longer ones with memcpy. With
// `readable`, 16 bytes may be read from `from` and written at `to`: up to 16 go as one block.
TOLVEK_INLINE char* copy_piece(char* to, const char* from, std::size_t n, bool readable) {
  if (readable && n <= 16) {
    std::memcpy(to, from, 16);
  } else if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {  // two words that may overlap
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n != 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
  return to + n;
}

bool can_start_keyword(char c) {
  return fold(c) >= 'A' && fold(c) <= 'Z';
}

bool folded_equal(const char* text, std::string_view keyword) {
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (fold(text[i]) != keyword[i]) return false;
  }
  return true;
}
}  // namespace

Expander::Expander(const ValueContext& ctx) : ctx_(ctx) {
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    const Macro& m = kMacros[i];
    number_[i] = shows_number(m);
    if (m.fixed()) fixed_[i] = macro_value(m, ctx_);
    // One pass takes the macros whose value holds no '%' a later macro would see (the clock's
    // never do; a caller's typed text is never searched) and that are no drive macro;
    // expand_lines writes values as they stand, so takes none with a line feed.
    OnePassMacro& o = one_pass_macros_[i];
    o.value = fixed_[i];
    o.name_size = static_cast<std::uint8_t>(m.name.size());
    if (!m.fixed()) looked_up_[i / 64] |= std::uint64_t{1} << (i % 64);
    if (i < kFirstDiskMacro && (m.typed || !m.fixed() || fixed_[i].find('%') == std::string::npos))
      o.takes = fixed_[i].find('\n') == std::string::npos ? kInPieces | kWhole : kInPieces;
    const std::string_view k = m.keyword();
    KeywordEntry& e = keywords_[i];
    e.cased = stretch_words(k.data(), k.size(), false);
    std::array<unsigned char, 16> letters{};
    for (std::size_t b = 0; b < k.size(); ++b) letters[b] = k[b] >= 'A' && k[b] <= 'Z' ? 0x20 : 0;
    std::memcpy(e.letters.words, letters.data(), letters.size());
    e.cased.words[0] |= e.letters.words[0];
    e.cased.words[1] |= e.letters.words[1];
    std::size_t slot = slot_of(e.cased);
    while (names_[slot] != 0) slot = (slot + 1) % names_.size();
    names_[slot] = static_cast<std::uint8_t>(i + 1);
  }
  // The one-pass way's copies of the fixed values, each followed by 16 bytes that may be read,
  // so that a short one is copied as one block.
  std::array<std::size_t, kMacroCount> at{};
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    at[i] = padded_values_.size();
    padded_values_.append(fixed_[i]).append(16, '\0');
  }
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    if (!kMacros[i].fixed()) continue;
    one_pass_macros_[i].value = {padded_values_.data() + at[i], fixed_[i].size()};
    one_pass_macros_[i].padded = true;
  }
}

Expander::Expander(const ValueContext& ctx, ValueSource values) : Expander(ctx) {
  values_ = std::move(values);
  looked_up_[0] = looked_up_[1] = ~std::uint64_t{0};
  for (OnePassMacro& o : one_pass_macros_) o.padded = false;
}

// A stretch of 2 to kLongestKeyword characters: the macro it names, or -1. `whole_block`: 16
// bytes may be read from `stretch`.
TOLVEK_INLINE int Expander::lookup_keyword(const char* stretch, std::size_t size,
                                           bool whole_block) const {
  const Words w = stretch_words(stretch, size, whole_block);
  for (std::size_t slot = slot_of(w); names_[slot] != 0; slot = (slot + 1) % names_.size()) {
    const std::size_t index = names_[slot] - 1u;
    const KeywordEntry& e = keywords_[index];
    if ((w.words[0] | e.letters.words[0]) == e.cased.words[0] &&
        (w.words[1] | e.letters.words[1]) == e.cased.words[1])
      return static_cast<int>(index);
  }
  return -1;
}

int Expander::lookup(std::string_view stretch) const {
  // Every keyword has two characters at least.
  if (stretch.size() < 2 || stretch.size() > kLongestKeyword) return -1;
  return lookup_keyword(stretch.data(), stretch.size(), false);
}

// Puts the positions of the '%' of the text in percents_ and returns how many there are.
std::size_t Expander::find_percents(const char* d, std::size_t n) {
  if (percents_.size() < n) percents_.resize(n);
  std::uint32_t* const out = percents_.data();
  std::size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  for (; i + 16 <= n; i += 16) {
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), percent)));
    for (; mask != 0; mask &= mask - 1)
      out[count++] =
          static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(mask)));
  }
#endif
  for (; i < n; ++i) {
    if (d[i] == '%') out[count++] = static_cast<std::uint32_t>(i);
  }
  return count;
}

void Expander::scan(const std::string& line, std::size_t percents) {
  marks_.clear();
  for (std::size_t i = 0; i < percents; ++i) marks_.push_back({percents_[i], -1});
  if (!typed_.empty()) seal_typed_text();
  for (std::size_t m = 0; m + 1 < marks_.size(); ++m) {
    if (marks_[m].hit != kSealed) marks_[m].hit = lookup_between(line, m);
  }
}

// Drops the marks that stand in typed text and seals the stretches that run through it.
void Expander::seal_typed_text() {
  std::size_t r = 0, kept = 0;
  for (const Mark mark : marks_) {
    while (r < typed_.size() && typed_[r].end <= mark.pos) ++r;
    if (r < typed_.size() && typed_[r].begin <= mark.pos) continue;
    marks_[kept++] = mark;
  }
  marks_.resize(kept);
  r = 0;
  for (std::size_t m = 0; m + 1 < marks_.size(); ++m) {
    while (r < typed_.size() && typed_[r].end <= marks_[m].pos) ++r;
    if (r < typed_.size() && typed_[r].begin < marks_[m + 1].pos) marks_[m].hit = kSealed;
  }
}

// Whether `text` stands in the line somewhere without a byte of typed text in it.
bool Expander::holds_outside_typed(const std::string& line, std::string_view text) const {
  for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
    const bool overlaps = std::any_of(typed_.begin(), typed_.end(), [&](const Range& r) {
      return r.begin < at + text.size() && at < r.end;
    });
    if (!overlaps) return true;
  }
  return false;
}

int Expander::lookup_between(const std::string& line, std::size_t m) const {
  const std::size_t begin = marks_[m].pos + 1u;
  const std::size_t size = marks_[m + 1].pos - begin;
  if (size == 0 || !can_start_keyword(line[begin])) return -1;
  return lookup(std::string_view(line.data() + begin, size));
}

// The index into marks_ of the '%' where the scanning rule finds the macro, or npos.
std::size_t Expander::walk(const std::string& line, std::size_t macro) const {
  const std::string_view keyword = kMacros[macro].keyword();
  std::size_t i = 0;
  while (i + 1 < marks_.size()) {
    if (marks_[i].hit == static_cast<int>(macro)) return i;
    if (marks_[i].hit == kSealed) {
      ++i;
      continue;
    }
    const std::size_t stretch = marks_[i + 1].pos - marks_[i].pos - 1;
    const bool swallows_next =
        stretch < keyword.size() &&
        folded_equal(line.data() + marks_[i].pos + 1, keyword.substr(0, stretch));
    i += swallows_next ? 2 : 1;
  }
  return std::string::npos;
}

// Puts the value in place of the macro that stands at marks_[at], and brings marks_ up to date:
// the stretches before and after the macro join around the value.
void Expander::replace(std::string& line, std::size_t at, std::size_t macro,
                       std::string_view value) {
  const std::size_t name_size = kMacros[macro].name.size();
  const std::uint32_t pos = marks_[at].pos;
  line.replace(pos, name_size, value);
  const auto delta = static_cast<std::uint32_t>(value.size() - name_size);  // wraps when shrinking
  const bool typed = kMacros[macro].typed && !value.empty();
  if (!typed_.empty() || typed) {
    auto after =
        std::find_if(typed_.begin(), typed_.end(), [&](const Range& r) { return r.begin > pos; });
    for (auto r = after; r != typed_.end(); ++r) r->begin += delta, r->end += delta;
    if (typed) typed_.insert(after, Range{pos, pos + static_cast<std::uint32_t>(value.size())});
  }
  if (!typed && value.find('%') != std::string_view::npos) {
    scan(line, find_percents(line.data(), line.size()));
    return;
  }
  // The joined stretch runs through typed text when either half did or the value is typed.
  const bool sealed = typed || (at > 0 && marks_[at - 1].hit == kSealed) ||
                      (at + 2 < marks_.size() && marks_[at + 1].hit == kSealed);
  marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(at),
               marks_.begin() + static_cast<std::ptrdiff_t>(at + 2));
  for (std::size_t i = at; i < marks_.size(); ++i) marks_[i].pos += delta;
  if (at > 0) {
    marks_[at - 1].hit = at >= marks_.size() ? -1 : sealed ? kSealed : lookup_between(line, at - 1);
  }
}

// One pass from left to right: each '%' that begins a macro token (formatted.h) is replaced by
// its value, and the search goes on after it; any other '%' stays and the search goes on at the
// next character. Values are never searched.
void Expander::expand_formatted(std::string& line) {
  std::string& out = out_;
  out.clear();
  std::size_t copied = 0;
  for (std::size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at)) {
    const FormattedToken t = formatted_token(line, at);
    const int macro = t.size != 0 ? lookup(t.keyword) : -1;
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

// Appends the macro's value as the text after its colon says; false, with nothing appended,
// for a text that is no format (or, for the clock's macros, no pattern).
bool Expander::append_formatted(std::size_t macro, std::string_view after_colon, bool has_colon,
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
  const ValueFormat& fs = last_value_format_;
  std::string_view value;
  if (clock && has_colon) {
    const TimeOfDay now = time_of_day(timer(ctx_.clock.read_timer()));
    const Moment at{ctx_.clock.today(), now.hour, now.minute, now.second};
    value_.clear();
    if (!format_moment(pattern, at, value_)) return false;
    value = value_;
  } else if (m.fixed()) {
    value = fixed_[macro];
  } else {
    value_ = macro_value(m, ctx_);
    value = value_;
  }
  if (has_format) {
    append_format(out, value, fs, number_[macro]);
  } else {
    out.append(value);
  }
  return true;
}

// The common line in one pass. When every stretch between two '%' is either a macro the
// one-pass way takes (see the constructor: its value holds no '%' that later macros would see,
// and it is no drive macro) or inert, and no two macros share a '%', the rules come down to
// this: the first occurrence of each macro found gets its value, in place, and nothing inserted
// is ever looked at again. An inert stretch can take no part in any macro however the line
// changes around it: it holds a byte no keyword has, or is longer than every keyword; joined
// with a value, it stays so. (A macro that begins another's keyword can make the search for
// that one skip a '%', but only the one that opens the inert stretch after it.)
//
// A line is taken stretch by stretch, from left to right, with one_pass_stretch() (false when
// the line is not of that kind); end_one_pass() then takes the values, in list order, as the
// rules take them. hits_ holds the first occurrences.
struct Expander::OnePass {
  Hit* hits;
  std::uint8_t takes;  // kInPieces or kWhole
  std::size_t count = 0;
  std::uint64_t seen[2] = {0, 0};  // the macros found, by list position
  bool previous_hit = false;       // the stretch before is a macro
  std::size_t growth = 0;          // what the fixed values add, less their names (wrapping)
};

// The stretch after the '%' at `at` in `text`, `size` characters long; the text may be read up
// to `text_end`.
TOLVEK_INLINE bool Expander::one_pass_stretch(OnePass& pass, const char* text, std::uint32_t at,
                                              std::size_t size, const char* text_end) const {
  const char* const stretch = text + at + 1;
  if (size == 0) return false;  // "%%" swallows a '%' of its own
  const int found = size > kLongestKeyword || !keyword_byte(*stretch) ? -2
                    : size == 1                                       ? -1
                                : lookup_keyword(stretch, size, stretch + 16 <= text_end);
  if (found == -2 || (found == -1 && !std::all_of(stretch, stretch + size, keyword_byte))) {
    pass.previous_hit = false;  // inert
    return true;
  }
  if (found < 0 || pass.previous_hit) return false;
  const auto macro = static_cast<std::size_t>(found);
  const OnePassMacro& o = one_pass_macros_[macro];
  if ((o.takes & pass.takes) == 0) return false;
  pass.previous_hit = true;
  const std::uint64_t bit = std::uint64_t{1} << (macro % 64);
  if ((pass.seen[macro / 64] & bit) == 0) {  // a later occurrence stays as typed
    pass.seen[macro / 64] |= bit;
    pass.hits[pass.count++] = {at, static_cast<std::uint32_t>(macro)};
    pass.growth += o.value.size() - o.name_size;  // take_values puts a new value's size right
  }
  return true;
}

TOLVEK_INLINE void Expander::end_one_pass(OnePass& pass) {
  hit_count_ = pass.count;
  const std::uint64_t look_up[2] = {pass.seen[0] & looked_up_[0], pass.seen[1] & looked_up_[1]};
  if ((look_up[0] | look_up[1]) != 0) take_values(look_up, pass);
}

void Expander::take_values(const std::uint64_t (&look_up)[2], OnePass& pass) {
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t bits = look_up[word]; bits != 0; bits &= bits - 1) {
      const std::size_t macro = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      OnePassMacro& o = one_pass_macros_[macro];
      pass.growth -= o.value.size();
      scratch_[macro] = values_ ? values_(macro) : macro_value(kMacros[macro], ctx_);
      o.value = scratch_[macro];
      pass.growth += o.value.size();
    }
  }
}

// The line `text` with its `marks` '%' in percents_.
bool Expander::one_pass(const char* text, const char* text_end, std::size_t marks) {
  OnePass pass{hits_.data(), kInPieces};
  for (std::size_t m = 0; m + 1 < marks; ++m) {
    if (!one_pass_stretch(pass, text, percents_[m], percents_[m + 1] - percents_[m] - 1, text_end))
      return false;
  }
  end_one_pass(pass);
  return true;
}

// What emit_one_pass puts: from `from` up to the end of the last macro in `text`, expanded.
std::size_t Expander::one_pass_size(const OnePass& pass, const char* from, const char* text) const {
  const Hit last = hits_[hit_count_ - 1];
  return static_cast<std::size_t>(text - from) + last.at + one_pass_macros_[last.macro].name_size +
         pass.growth;
}

// Puts what stands from `from` up to each macro one_pass found in `text`, then its value;
// returns where the text after the last of them begins. put(begin, end, readable) is told
// whether 16 bytes may be read from `begin`: text that far before `text_end`, or a padded
// value.
template <class Put>
const char* Expander::emit_one_pass(const char* text, const char* text_end, const char* from,
                                    Put put) const {
  for (std::size_t h = 0; h < hit_count_; ++h) {
    const Hit hit = hits_[h];
    const OnePassMacro& o = one_pass_macros_[hit.macro];
    put(from, text + hit.at, from + 16 <= text_end);
    put(o.value.data(), o.value.data() + o.value.size(), o.padded);
    from = text + hit.at + o.name_size;
  }
  return from;
}

std::size_t Expander::expand_lines(std::string_view lines, DosTextWriter& out) {
  if (!takes_whole_lines() || lines.empty()) return 0;
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  const char* line = begin;
  const char* pending = begin;  // read and not yet written: it stands in the output as it is
  const auto put = [&out](const char* b, const char* e, bool = false) {
    out.write_verbatim({b, static_cast<std::size_t>(e - b)});
  };
  while (line != end) {
    // The line's '%' up to its end: its first CR or LF. A line (CRs dropped, LF kept) of more
    // than one piece is not looked at further.
    const std::size_t limit =
        std::min<std::size_t>(static_cast<std::size_t>(end - line), kLinePiece + 1);
    // Each stretch is taken as soon as the '%' that ends it is found.
    std::size_t stop = limit, i = 0;
    std::int64_t last = -1;  // the '%' before, or -1
    bool taken = true;
    OnePass pass{hits_.data(), kWhole};
    const auto percent_at = [&](std::size_t at) {
      if (last >= 0)
        taken = taken && one_pass_stretch(pass, line, static_cast<std::uint32_t>(last),
                                          at - static_cast<std::size_t>(last) - 1, end);
      last = static_cast<std::int64_t>(at);
    };
#if defined(__SSE2__)
    const __m128i percent = _mm_set1_epi8('%'), cr = _mm_set1_epi8('\r'),
                  newline = _mm_set1_epi8('\n');
    for (; i + 16 <= limit; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
      auto pm = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, percent)));
      const auto em = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, newline))));
      if (em != 0) {
        pm &= (em & (0u - em)) - 1u;
        stop = i + static_cast<std::size_t>(std::countr_zero(em));
      }
      for (; pm != 0; pm &= pm - 1) percent_at(i + static_cast<std::size_t>(std::countr_zero(pm)));
      if (em != 0 || !taken) break;
    }
    if (stop == limit && taken)
#endif
      for (; i < limit && line[i] != '\r' && line[i] != '\n'; ++i) {
        if (line[i] == '%') percent_at(i);
      }
    if (stop == limit) stop = i;
    // Carriage returns are dropped when read: only one, right before the line feed, keeps the
    // line what it is in the file.
    const bool dos_line = stop + 1 < limit && line[stop] == '\r' && line[stop + 1] == '\n';
    if (!taken || stop == limit || (line[stop] == '\r' && !dos_line) || stop + 1 > kLinePiece)
      break;
    const std::size_t lf = stop + (dos_line ? 1 : 0);
    if (pass.count != 0) {
      end_one_pass(pass);
      // Straight into the write buffer where it has room for all of it, and 16 bytes more.
      if (char* to = out.room(one_pass_size(pass, pending, line) + 16)) {
        pending = emit_one_pass(line, end, pending, [&to](const char* b, const char* e, bool r) {
          to = copy_piece(to, b, static_cast<std::size_t>(e - b), r);
        });
        out.advance(to);
      } else {
        pending = emit_one_pass(line, end, pending, put);
      }
    }
    if (!dos_line) {
      put(pending, line + lf);
      out.write_verbatim("\r\n");
      pending = line + lf + 1;
    }
    line += lf + 1;
    ++counts_.whole_lines;
  }
  if (pending != line) put(pending, line);
  return static_cast<std::size_t>(line - begin);
}

void Expander::expand(std::string& line) {
  if (formatted_) {
    expand_formatted(line);
    return;
  }
  const std::size_t percents = find_percents(line.data(), line.size());
  if (percents < 2) return;  // no stretch: nothing to replace
  if (one_pass(line.data(), line.data() + line.size(), percents)) {
    ++counts_.one_pass_pieces;
    if (hit_count_ == 0) return;
    std::string& out = out_;
    out.clear();
    const char* rest = emit_one_pass(line.data(), line.data() + line.size(), line.data(),
                                     [&](const char* b, const char* e, bool) {
                                       out.append(b, static_cast<std::size_t>(e - b));
                                     });
    out.append(rest, static_cast<std::size_t>(line.data() + line.size() - rest));
    line.swap(out);
    return;
  }
  ++counts_.full_rule_pieces;
  typed_.clear();
  scan(line, percents);
  std::size_t next = 0;                             // the first list position not yet searched
  std::size_t open_group = kDrivePrechecks.size();  // the drive group whose pre-check held
  for (;;) {
    // The earliest macro of the list, not yet searched, whose name stands between two '%'.
    int found = -1;
    for (const Mark& mark : marks_) {
      if (mark.hit >= static_cast<int>(next) && (found < 0 || mark.hit < found)) found = mark.hit;
    }
    if (found < 0) return;
    const auto macro = static_cast<std::size_t>(found);
    if (macro >= kFirstDiskMacro && drive_group(macro) != open_group) {
      // Checked once, at the group's first macro on the line: it then holds for the rest of
      // the group, whatever their replacement removes.
      const std::size_t group = drive_group(macro);
      if (!holds_outside_typed(line, kDrivePrechecks[group])) {
        next = drive_group_start(group + 1);
        continue;
      }
      open_group = group;
    }
    next = macro + 1;
    const std::size_t at = walk(line, macro);
    if (at == std::string::npos) continue;
    const Macro& m = kMacros[macro];
    if (values_) {
      value_ = values_(macro);
      replace(line, at, macro, value_);
    } else if (m.fixed()) {
      replace(line, at, macro, fixed_[macro]);
    } else {
      value_ = macro_value(m, ctx_);
      replace(line, at, macro, value_);
    }
  }
}

}  // namespace tolvek
