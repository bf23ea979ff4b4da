#include "expand/engine.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ascii.h"
#include "expand/clock_macros.h"
#include "expand/formatted.h"
#include "platform/timer.h"

namespace tolvek {

namespace {

// Keywords are told apart well enough by their length and first, second and last letters;
// the table compares the whole keyword after that.
std::size_t hash_keyword(std::string_view k) {
  return k.size() * 7919u + static_cast<unsigned char>(fold(k[0])) * 131u +
         static_cast<unsigned char>(fold(k[1])) * 31u + static_cast<unsigned char>(fold(k.back()));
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
    // never do; a caller's typed text is never searched) and that are no drive macro.
    one_pass_macro_[i] =
        i < kFirstDiskMacro && (m.typed || !m.fixed() || fixed_[i].find('%') == std::string::npos);
    std::size_t slot = hash_keyword(m.keyword()) % names_.size();
    while (names_[slot] != 0) slot = (slot + 1) % names_.size();
    names_[slot] = static_cast<std::uint8_t>(i + 1);
  }
}

Expander::Expander(const ValueContext& ctx, ValueSource values) : Expander(ctx) {
  values_ = std::move(values);
}

int Expander::lookup(std::string_view stretch) const {
  // Every keyword has two characters at least (the hash reads the first two).
  if (stretch.size() < 2 || stretch.size() > kLongestKeyword) return -1;
  for (std::size_t slot = hash_keyword(stretch) % names_.size(); names_[slot] != 0;
       slot = (slot + 1) % names_.size()) {
    const std::size_t index = names_[slot] - 1u;
    const std::string_view keyword = kMacros[index].keyword();
    if (keyword.size() == stretch.size() && folded_equal(stretch.data(), keyword))
      return static_cast<int>(index);
  }
  return -1;
}

void Expander::scan(const std::string& line) {
  marks_.clear();
  const char* const d = line.data();
  const std::size_t n = line.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i percent = _mm_set1_epi8('%');
  for (; i + 16 <= n; i += 16) {
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), percent)));
    for (; mask != 0; mask &= mask - 1)
      marks_.push_back(
          {static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(mask))), -1});
  }
#endif
  for (; i < n; ++i) {
    if (d[i] == '%') marks_.push_back({static_cast<std::uint32_t>(i), -1});
  }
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
    scan(line);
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

// Whether the stretch after marks_[m] can take no part in any macro, however the line changes
// around it: it holds a byte no keyword has, or is longer than every keyword. Joined with a
// value, it stays so.
bool Expander::inert(const std::string& line, std::size_t m) const {
  const std::size_t begin = marks_[m].pos + 1u;
  const std::size_t size = marks_[m + 1].pos - begin;
  if (size > kLongestKeyword) return true;
  for (std::size_t i = begin; i < begin + size; ++i) {
    if (!keyword_byte(line[i])) return true;
  }
  return false;
}

// The common line in one pass. When every stretch between two '%' is either a macro (one whose
// value holds no '%' that later macros would see, and no drive macro) or inert, and no two
// macros share a '%', the rules come down to this: the first occurrence of each macro found
// gets its value, in place, and nothing inserted is ever looked at again. (A joined stretch
// holds an inert one, so it is inert too; a macro that begins another's keyword can make the
// search for that one skip a '%', but only the one that opens the inert stretch after it.)
// Values are taken in list order, as the rules take them. False, with the line untouched,
// when the line is not of that kind.
bool Expander::one_pass(std::string& line) {
  if (marks_.size() < 2) return true;  // no stretch: nothing to replace
  hits_.clear();
  bool previous_hit = false;
  for (std::size_t m = 0; m + 1 < marks_.size(); ++m) {
    const int hit = marks_[m].hit;
    if (hit >= 0) {
      if (previous_hit || !one_pass_macro_[static_cast<std::size_t>(hit)]) return false;
      hits_.push_back({static_cast<std::uint32_t>(m), hit});
      previous_hit = true;
    } else {
      if (!inert(line, m)) return false;
      previous_hit = false;
    }
  }
  if (hits_.empty()) return true;
  // The first occurrence of each macro (later ones are marked -1 and stay as typed), then the
  // values in list order: the set bits of `seen`, lowest first.
  std::uint64_t seen[2] = {0, 0};
  for (Mark& h : hits_) {
    const auto macro = static_cast<std::size_t>(h.hit);
    const std::uint64_t bit = std::uint64_t{1} << (macro % 64);
    if (seen[macro / 64] & bit) {
      h.hit = -1;
      continue;
    }
    seen[macro / 64] |= bit;
  }
  for (std::size_t word = 0; word < 2; ++word) {
    for (std::uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
      const std::size_t macro = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      const Macro& m = kMacros[macro];
      if (values_) {
        values_in_order_[macro] = scratch_[macro] = values_(macro);
      } else if (m.fixed()) {
        values_in_order_[macro] = fixed_[macro];
      } else {
        values_in_order_[macro] = scratch_[macro] = macro_value(m, ctx_);
      }
    }
  }
  std::string& out = out_;
  out.clear();
  std::size_t copied = 0;
  for (const Mark& h : hits_) {
    if (h.hit < 0) continue;
    const auto macro = static_cast<std::size_t>(h.hit);
    const std::size_t at = marks_[h.pos].pos;
    out.append(line, copied, at - copied).append(values_in_order_[macro]);
    copied = at + kMacros[macro].name.size();
  }
  out.append(line, copied, std::string::npos);
  line.swap(out);
  return true;
}

void Expander::expand(std::string& line) {
  if (formatted_) {
    expand_formatted(line);
    return;
  }
  typed_.clear();
  scan(line);
  if (one_pass(line)) return;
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
